// The interpreter's visit: reading, pacing and ending, the same on every host with a screen.
#include "platform/posix/interpreter_session.h"

#include <string>
#include <string_view>

#include "platform/posix/interpreter.h"
#include "platform/posix/output_reader.h"
#include "platform/posix/write_all.h"

namespace zan::platform::posix {
namespace {

// Output is shown in slices of this size, so a frame that falls due while a backlog is drawn is
// not held up by the rest.
constexpr size_t kShowSlice = 4096;

}  // namespace

void sendKeysToTerminal(std::deque<KeyEvent>& typed, int inputFd) {
  while (!typed.empty()) {
    const KeyEvent event = typed.front();
    typed.pop_front();
    if (event.kind == KeyEvent::Kind::Break) {
      writeAll(inputFd, "\x03");
    } else if (event.keystroke) {
      writeAll(inputFd, terminalBytes(event.keystroke->extended, event.keystroke->code));
    }
  }
}

InterpreterOutcome runInterpreterSession(InterpreterConsole& console, SessionEvents& events,
                                         char** environment) {
  InterpreterProcess process;
  const InterpreterOutcome started =
      process.start(chooseInterpreter(environment), environment, InterpreterProcess::Io::PseudoTerminal);
  if (started != InterpreterOutcome::Exited) return started;
  OutputReader reader(process.outputFd(), events.waker(), process.exitFd());
  using Clock = std::chrono::steady_clock;
  // Frames keep to a grid of the frame interval while output flows; the cursor stays marked after a
  // frame until more output is drawn, so the screen a wait shows is never presented twice.
  auto nextFrame = Clock::now();
  bool unshown = false;  // output drawn since the last frame
  bool marked = false;   // the cursor is marked (beforeWait called, afterWait not yet)
  const auto frame = [&] {
    console.beforeWait();
    marked = true;
    unshown = false;
    const auto now = Clock::now();
    nextFrame = nextFrame + kSessionFrameInterval > now ? nextFrame + kSessionFrameInterval
                                                        : now + kSessionFrameInterval;
  };
  const auto unmark = [&] {
    if (marked) console.afterWait();
    marked = false;
  };
  for (;;) {
    // Events between chunks: typed keys reach the interpreter and an end request acts, whatever it
    // writes.
    events.handleArrived();
    events.sendTypedKeys(process.inputFd());
    if (events.endRequested()) {
      unmark();
      reader.stop();
      process.terminate();
      return InterpreterOutcome::EndRequested;
    }
    const std::string output = reader.take();
    for (std::string_view rest = output; !rest.empty();) {
      const std::string_view slice = rest.substr(0, kShowSlice);
      rest.remove_prefix(slice.size());
      unmark();
      console.show(slice);
      unshown = true;
      if (Clock::now() >= nextFrame) frame();
    }
    if (!output.empty()) continue;
    if (reader.ended()) break;
    if (unshown) {
      // Output came soon after the last frame: it is shown at the next frame's time, with whatever
      // else has come by then.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextFrame - Clock::now());
      if (left.count() <= 0) {
        frame();
      } else {
        events.wait(left);
      }
      continue;
    }
    if (!marked) frame();
    events.wait(std::nullopt);
  }
  unmark();
  process.wait();
  return InterpreterOutcome::Exited;
}

}  // namespace zan::platform::posix
