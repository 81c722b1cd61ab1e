// The command interpreter on POSIX: which program it is, and running it on a pseudo-terminal (the
// window types into it) or with its output on a pipe and no input (the headless runner).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/posix/owned_fd.h"
#include "platform/posix/process_group.h"
#include "platform/posix/termination.h"

namespace zan::platform::posix {

/// The interpreter to run: the value of the first environment entry that begins with exactly
/// "COMSPEC="; else "/COMMAND.COM" where that file exists; else $SHELL; else "/bin/sh".
std::string chooseInterpreter(char** environment);

/// What a failure with `error` to start the interpreter (or what its visit needs) means: no memory
/// or processes (ENOMEM, EAGAIN) is OutOfMemory, anything else CannotStart.
InterpreterOutcome outcomeOf(int error);

/// For a child process between fork and exec: every signal at its default disposition and none
/// blocked, whatever this program inherited or set, as a terminal gives its shell. Async-signal-safe.
void resetSignalsInChild();

/// One run of the interpreter as a child process.
class InterpreterProcess {
 public:
  enum class Io {
    PseudoTerminal,  ///< stdin, stdout and stderr on a new pseudo-terminal; keys go to `inputFd`
    OutputPipe,      ///< stdin from /dev/null, stdout and stderr into a pipe
  };

  InterpreterProcess() = default;
  InterpreterProcess(const InterpreterProcess&) = delete;
  InterpreterProcess& operator=(const InterpreterProcess&) = delete;
  /// Ends a process still running (hang-up to its process group) and closes the descriptors.
  ~InterpreterProcess();

  /// Starts `program` with an empty command line and TERM=dumb. Exited means it is running.
  InterpreterOutcome start(const std::string& program, char** environment, Io io);
  /// Where the interpreter's output is read; end of file (or EIO) once it is gone.
  [[nodiscard]] int outputFd() const { return output_.get(); }
  /// Where typed keys are written (the pseudo-terminal), or -1.
  [[nodiscard]] int inputFd() const { return io_ == Io::PseudoTerminal ? output_.get() : -1; }
  /// A descriptor that becomes readable once the process has exited (it is not reaped by that), so
  /// the end is its exit, not the end of its output, which background jobs may hold open.
  [[nodiscard]] int exitFd() const { return group_ ? group_->exitFd() : -1; }
  /// Waits until the process has exited.
  void wait();
  /// Hangs up on the process's group (a kill half a second later to whatever still runs) and
  /// waits for it.
  void terminate();

 private:
  void closeOutput();

  std::optional<ProcessGroup> group_;
  OwnedFd output_;
  Io io_ = Io::OutputPipe;
};

/// Runs the interpreter with no input and its output shown on `console`, until it exits. A request
/// recorded by `termination` (when given) ends it instead, as a Close does: EndRequested.
InterpreterOutcome runInterpreterWithoutInput(InterpreterConsole& console, char** environment,
                                              const TerminationRequests* termination = nullptr);

}  // namespace zan::platform::posix
