// The event loop of a host with a screen: keys, the end of the run, descriptor waits and the
// interpreter's visit, on the host's one wait and its waker.
#include "platform/posix/screen_host.h"

#include <poll.h>
#include <unistd.h>

#include "platform/posix/captured_output.h"
#include "platform/posix/interpreter_session.h"
#include "platform/posix/readiness_watch.h"
#include "platform/posix/standard_streams.h"
#include "platform/posix/termination.h"
#include "platform/posix/write_all.h"

namespace zan::platform::posix {

// Turns the host's single event wait into key delivery, descriptor waits and the interpreter's
// visit. What the host takes in reaches these loops through pending_ and endRequested_, which they
// look at again after each wake. A signal counts only once noticeTermination has copied it into
// endRequested_, so that call comes before the flag is tested. Nothing clears the flag, so an end
// once requested is final.
ScreenHost::ScreenHost(const TerminationRequests* termination)
    : termination_(termination),
      consoleIsInteractive_(!isRedirected(STDIN_FILENO) && !isRedirected(STDOUT_FILENO)),
      screenIsConsole_(!isRedirected(STDOUT_FILENO)) {}

void ScreenHost::noticeTermination() {
  if (termination_ != nullptr && termination_->requested()) endRequested_ = true;
}

std::optional<KeyEvent> ScreenHost::nextKeyEvent(bool wait) {
  for (;;) {
    noticeTermination();
    if (endRequested_) return KeyEvent{KeyEvent::Kind::Close, std::nullopt};
    // Called on every turn, since the wait below may have brought a resize together with the key
    // about to be returned.
    beforeKeysTaken();
    if (!pending_.empty()) {
      const KeyEvent event = pending_.front();
      pending_.pop_front();
      return event;
    }
    if (wait) {
      // A wake need not bring a key: a repaint or the waker also ends the wait, so the loop checks
      // again.
      waitForEvents(std::nullopt);
    } else if (!handleArrivedEvent()) {
      // Reached only when no arrived event is left; one that queued no key sends the loop round
      // again.
      return std::nullopt;
    }
  }
}

void ScreenHost::writeStandardOutput(std::string_view bytes) {
  writeAll(STDOUT_FILENO, bytes);
}

// The interpreter's visit on the host's own wait: its output wakes that wait through the waker.
class ScreenHost::SessionEvents final : public posix::SessionEvents {
 public:
  explicit SessionEvents(ScreenHost& host) : host_(host) {}
  std::function<void()> waker() override { return host_.waker(); }
  void handleArrived() override {
    // Takes in the whole batch first, so beforeKeysTaken runs once for it and not once per event.
    while (host_.handleArrivedEvent()) {
    }
    host_.beforeKeysTaken();
    host_.noticeTermination();
  }
  void wait(std::optional<std::chrono::milliseconds> timeout) override { host_.waitForEvents(timeout); }
  // This is the queue nextKeyEvent takes from, so keys typed before the visit began are in it too.
  void sendTypedKeys(int inputFd) override { sendKeysToTerminal(host_.pending_, inputFd); }
  bool endRequested() override {
    host_.noticeTermination();
    return host_.endRequested_;
  }

 private:
  ScreenHost& host_;
};

InterpreterOutcome ScreenHost::runInterpreter(InterpreterConsole& console) {
  SessionEvents events(*this);
  return runInterpreterSession(console, events, environ);
}

void ScreenHost::printerSaid(std::string_view said, bool failed) {
  if (failed) writeAll(STDERR_FILENO, printerFailureLine(said));
}

WaitOutcome ScreenHost::waitFor(int fd, short events, std::chrono::milliseconds timeout) {
  noticeTermination();
  if (endRequested_) return WaitOutcome::EndRequested;
  pollfd now{fd, events, 0};
  // Poll also counts a hang-up or an error, so Ready does not promise that the caller's next read
  // or write succeeds.
  if (::poll(&now, 1, 0) > 0) return WaitOutcome::Ready;
  // The host's wait cannot watch the descriptor itself; this helper wakes it.
  const ReadinessWatch watch(fd, events, waker());
  if (!watch.watching()) {
    return ::poll(&now, 1, static_cast<int>(timeout.count())) > 0 ? WaitOutcome::Ready
                                                                  : WaitOutcome::TimedOut;
  }
  // A fixed end time, because each key or repaint ends a wait early and would otherwise start the
  // timeout afresh.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the time left, so a descriptor that became ready during the last wait is not
    // reported as TimedOut.
    if (watch.isReady()) return WaitOutcome::Ready;
    // Rounded up: with 0.4 ms left this waits 1 ms, where rounding down would give 0 and time out
    // early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return WaitOutcome::TimedOut;
    waitForEvents(left);
    noticeTermination();
    if (endRequested_) return WaitOutcome::EndRequested;
  }
}

}  // namespace zan::platform::posix
