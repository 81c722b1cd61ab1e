// What the hosts with a screen of their own (the window, the terminal) do alike: the keys typed
// ahead, the request to end and the termination rule, the console flags, the waits for a key and for
// a descriptor, and the interpreter's visit. A host adds how it shows the raster, its bell, one wait
// for its own events and a waker for that wait.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/host.h"
#include "platform/posix/descriptor_wait.h"

namespace zan::platform::posix {

class TerminationRequests;

/// A host whose screen and keyboard are its own, driven by one event wait on the program's thread.
class ScreenHost : public Host, public DescriptorWait {
 public:
  ScreenHost(const ScreenHost&) = delete;
  ScreenHost& operator=(const ScreenHost&) = delete;

  /// The next key event. With `wait` true, blocks in the host's wait (using no CPU) until one
  /// comes. Close once the end has been requested (the host's own close or a termination request),
  /// ahead of any key still pending, and again on every later call.
  std::optional<KeyEvent> nextKeyEvent(bool wait) final;
  /// Writes every byte to file descriptor 1.
  void writeStandardOutput(std::string_view bytes) final;
  /// True when neither standard input nor standard output is a file or a pipe.
  bool consoleIsInteractive() const final { return consoleIsInteractive_; }
  /// True when standard output is not a file or a pipe: console output is then shown on the screen.
  bool screenIsConsole() const final { return screenIsConsole_; }
  /// Runs the interpreter on a pseudo-terminal: its output is shown on `console` as it arrives,
  /// the keys typed meanwhile are sent to it as a terminal sends them (Ctrl+Break as Ctrl+C), and a
  /// request to end ends it (EndRequested).
  InterpreterOutcome runInterpreter(InterpreterConsole& console) final;
  /// Waits for a descriptor (a slow printer) while the host goes on handling its events (repaints,
  /// typed keys); a request to end ends the wait (EndRequested).
  WaitOutcome waitFor(int fd, short events, std::chrono::milliseconds timeout) final;
  /// The screen is the program's alone: a printer command's words are kept off it; where the
  /// print failed they go to standard error, the window's log, as one line.
  void printerSaid(std::string_view said, bool failed) override;

 protected:
  /// A host that a request recorded by `termination` (when given) ends as its own close does.
  explicit ScreenHost(const TerminationRequests* termination);
  ~ScreenHost() override = default;

  /// Queues a key event the host has taken from its events.
  void queueKey(const KeyEvent& event) { pending_.push_back(event); }
  /// How many key events are queued and not yet taken.
  [[nodiscard]] size_t queuedKeys() const { return pending_.size(); }
  /// Records that the host is to end: the user closed it, or what it runs on has gone.
  void requestEnd() { endRequested_ = true; }
  /// Records a termination request, once one has arrived, as a request to end.
  void noticeTermination();
  /// True once the end has been requested (a termination request counts once noticed).
  [[nodiscard]] bool endRequested() const { return endRequested_; }
  /// The termination requests given at construction, or null.
  [[nodiscard]] const TerminationRequests* termination() const { return termination_; }

 private:
  class SessionEvents;

  /// Waits, using no CPU, for the host's own next event (a key, a repaint, its close), the waker or
  /// the end of `timeout` when given, and handles what came.
  virtual void waitForEvents(std::optional<std::chrono::milliseconds> timeout) = 0;
  /// Handles one event (or one read of input) that has already arrived, without waiting; false
  /// when there was none.
  virtual bool handleArrivedEvent() = 0;
  /// A function that wakes `waitForEvents` from another thread; it may do nothing else. Called from
  /// the helper threads that watch the interpreter's output or a descriptor waited for.
  virtual std::function<void()> waker() = 0;
  /// Called before typed keys are taken, for what the host does not act on as its events come:
  /// the terminal redraws after a resize here, so no key is acted on in the old size.
  virtual void beforeKeysTaken() {}

  std::deque<KeyEvent> pending_;
  const TerminationRequests* termination_ = nullptr;
  bool endRequested_ = false;
  bool consoleIsInteractive_ = false;
  bool screenIsConsole_ = false;
};

}  // namespace zan::platform::posix
