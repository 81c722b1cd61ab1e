// One visit to the command interpreter on a pseudo-terminal, shared by the hosts that show it on
// their screen (the window, the terminal): output shown in slices at a bounded frame rate, typed keys
// sent to it between chunks, the end of the program requested meanwhile ending it.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "platform/host.h"

namespace zan::platform::posix {

/// What the session needs from its host's event loop. Everything is called on the program's thread
/// except the waker, which the output reader calls from its helper thread.
class SessionEvents {
 public:
  virtual ~SessionEvents() = default;
  /// A function that wakes `wait` from another thread; it may do nothing else.
  virtual std::function<void()> waker() = 0;
  /// Handles the events that have already arrived, without waiting.
  virtual void handleArrived() = 0;
  /// Waits (using no CPU) for the next event, the waker, or the end of `timeout` when given, and
  /// handles what came.
  virtual void wait(std::optional<std::chrono::milliseconds> timeout) = 0;
  /// Writes the keys typed since the last call to the interpreter's terminal `inputFd`.
  virtual void sendTypedKeys(int inputFd) = 0;
  /// True once the program has been asked to end (the window closed, a termination signal).
  virtual bool endRequested() = 0;
};

/// Writes the keys in `typed` to the interpreter's terminal `inputFd` as a terminal sends them
/// (Ctrl+Break as Ctrl+C), emptying it.
void sendKeysToTerminal(std::deque<KeyEvent>& typed, int inputFd);

/// The longest stretch between two frames while output flows.
inline constexpr std::chrono::milliseconds kSessionFrameInterval{16};

/// Runs the interpreter (COMSPEC, ...) on a pseudo-terminal until it exits, its output shown on
/// `console`; a request to end the program ends it first (EndRequested).
InterpreterOutcome runInterpreterSession(InterpreterConsole& console, SessionEvents& events,
                                         char** environment);

}  // namespace zan::platform::posix
