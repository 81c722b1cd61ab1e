// Support for the fault tests: programs started in a chosen directory, with a file size limit and
// default signal dispositions; their end awaited; the states that tell a test when to strike (the
// termination handlers in place, the program blocked writing to a pipe); and programs held at each
// of their system calls, for a test that strikes between any two steps of a program that never waits.
#pragma once

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/processes.h"

namespace zan::testing::faults {

using Clock = std::chrono::steady_clock;

/// Long enough for any of these programs on a loaded machine; reaching it means a hang.
inline constexpr Clock::duration kPatience = std::chrono::seconds(60);

/// Whether `output`, a program's standard output, is the report of the run-time error `message`
/// alone, at any location.
::testing::AssertionResult reportsRunTimeError(const std::string& output, const std::string& message);

/// What an earlier save left, which a failing save or an ending run must not touch.
inline const std::string kEarlierReport = "An earlier report\r\n" + std::string(900, '=') + "\r\n";

/// How to start a program.
struct Launch {
  std::vector<std::string> argv;
  /// The whole environment, NAME=value.
  std::vector<std::string> environment;
  /// Its current directory; empty to keep the test's.
  std::string workingDirectory;
  /// Where standard output and error go; empty for /dev/null.
  std::string outputPath;
  std::string errorPath;
  /// A limit on the size of the files it writes (RLIMIT_FSIZE). SIGXFSZ stays at its default: the
  /// program must see to it that a write beyond the limit fails instead of killing it.
  std::optional<rlim_t> fileSizeLimitBytes;
  /// Held by the test (traced): it stops at its start, and each time goes on only as far as the
  /// test lets it (Program::stepToTerminationHandlers, Program::stepCalls); let go (Program::waitFor),
  /// it runs on, still traced, to its end. Where it cannot be held, it ends at once with status 125.
  /// LeakSanitizer cannot look at a traced program, so a held program's leak check is off.
  bool heldAtSystemCalls = false;
  /// Refused every unnamed file it asks for, as on a file system that has none (see
  /// refuseUnnamedFiles). Where that cannot be arranged, it ends at once with status 125.
  bool withoutUnnamedFiles = false;
};

/// A program started for a test: standard input from /dev/null, SIGTERM, SIGHUP, SIGINT, SIGPIPE
/// and SIGXFSZ at their defaults and no signal blocked, whatever the test runner left. Killed when its
/// owner goes if it still runs.
class Program {
 public:
  explicit Program(const Launch& launch);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  /// Its process id; -1 when it could not be started.
  [[nodiscard]] pid_t pid() const { return pid_; }

  /// Waits up to `timeout` for its end: the exit status, 128 + the signal's number when a signal
  /// ended it, or nothing when it still runs. A held program is let go first.
  std::optional<int> waitFor(Clock::duration timeout = kPatience);

  /// Sends signal `number` while it runs. To a held program, SIGKILL ends it where it stands; any
  /// other signal arrives once it goes on.
  void signal(int number);

  /// Waits until it catches SIGTERM, SIGHUP and SIGINT, that is until its handlers are in place.
  /// Only for a program that then waits (for a key, a printer, an interpreter): one that runs on to
  /// its end can end before it is seen. Not for a held program.
  bool awaitTerminationHandlers(Clock::duration timeout = kPatience);

  /// Waits until its main thread is blocked writing to a pipe or FIFO: in the write itself, or
  /// polling while it holds a FIFO open, as a printer that waits for the FIFO to take bytes does.
  bool awaitBlockedInPipeWrite(Clock::duration timeout = kPatience);

  /// For a held program: lets it go on until it catches SIGTERM, SIGHUP and SIGINT, and holds it
  /// at the exit of the call that put the last of those handlers in place. False when it ended
  /// first, or is not held.
  bool stepToTerminationHandlers();

  /// For a held program: lets it make `count` more system calls and holds it at the exit of the
  /// last, where every call it has made is done and the next is not begun. (Between two calls the
  /// program changes nothing outside itself, so a strike there stands for any moment between them.)
  /// False when it ended first, or is not held.
  bool stepCalls(int count = 1);

  /// For a held program: lets it go on a system call at a time until `reached()` holds (looked at
  /// before each call, the first time at once), and holds it there. False when it ended first, or
  /// is not held.
  template <typename Reached>
  bool stepCallsUntil(Reached reached) {
    if (!held_) return false;
    while (!reached()) {
      if (!toNextCallExit()) return false;
    }
    return true;
  }

 private:
  void hold();
  bool resume(__ptrace_request request);
  bool toNextCallExit();
  void release();
  [[nodiscard]] bool catchesTerminationSignals() const;
  [[nodiscard]] bool holdsNamedFifo() const;
  bool reap();
  void record(int raw);
  [[nodiscard]] uint64_t statusField(const std::string& name) const;

  // Looks at the process's state until `reached` holds, it ends, or `timeout` passes.
  template <typename Reached>
  bool awaitState(Clock::duration timeout, Reached reached);

  pid_t pid_ = -1;
  // Traced from its start; held while it goes on only as far as the test lets it.
  bool traced_ = false;
  bool held_ = false;
  std::optional<int> status_;
};

using testing::isRunning;
using testing::livingMembersOfGroup;
using testing::membersOfGroupStillRunning;

/// The masks of blocked and ignored signals in a copy of /proc/PID/status.
struct Dispositions {
  uint64_t blocked = 0;
  uint64_t ignored = 0;
};
/// The dispositions `statusCopy`, a copy of /proc/PID/status, tells.
Dispositions readDispositions(const std::string& statusCopy);

/// A FIFO whose buffer the test has filled, so a program writing to it blocks until the test
/// reads; the test's descriptor is both a reader and a writer, so opening it never blocks.
class FullFifo {
 public:
  /// Makes the FIFO at `path` and fills it; see ready().
  explicit FullFifo(const std::filesystem::path& path);
  ~FullFifo() { close(); }
  FullFifo(const FullFifo&) = delete;
  FullFifo& operator=(const FullFifo&) = delete;

  /// True when the FIFO exists and is full.
  [[nodiscard]] bool ready() const { return fd_ >= 0 && fillerBytes_ > 0; }
  /// How many filler bytes come before what the program writes.
  [[nodiscard]] size_t fillerBytes() const { return fillerBytes_; }

  /// Reads until `count` bytes have come or `timeout` has passed; what came.
  std::string read(size_t count, Clock::duration timeout = kPatience);

  /// Closes the test's end: with no other reader, the FIFO's reader is gone.
  void close();

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  size_t fillerBytes_ = 0;
};

/// The names in `directory` that are the file layer's temporary files.
std::vector<std::string> temporaryFiles(const std::filesystem::path& directory);

}  // namespace zan::testing::faults
