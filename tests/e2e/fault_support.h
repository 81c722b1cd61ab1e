// Support for the fault tests: programs started in a chosen directory, with a file size limit and
// default signal dispositions; their end awaited; the states that tell a test when to strike (the
// termination handlers in place, the program blocked writing to a pipe); and programs held at each
// of their system calls, for a test that strikes between any two steps of a program that never waits.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/unnamed_files.h"

namespace zan::testing::faults {

using Clock = std::chrono::steady_clock;

/// Long enough for any of these programs on a loaded machine; reaching it means a hang.
inline constexpr Clock::duration kPatience = std::chrono::seconds(60);

/// Whether `output`, a program's standard output, is the report of the run-time error `message`
/// alone, at any location.
inline ::testing::AssertionResult reportsRunTimeError(const std::string& output, const std::string& message) {
  const std::regex report("\r\n" + message + " in module ZAN      at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  if (std::regex_match(output, report)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "standard output is \"" << output << "\", not the report of \"" << message << "\"";
}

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
  explicit Program(const Launch& launch) {
    std::vector<char*> argv;
    for (const std::string& argument : launch.argv) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> environment =
        launch.heldAtSystemCalls ? withoutLeakCheck(launch.environment) : launch.environment;
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const char* output = launch.outputPath.empty() ? "/dev/null" : launch.outputPath.c_str();
    const char* error = launch.errorPath.empty() ? "/dev/null" : launch.errorPath.c_str();
    const char* directory = launch.workingDirectory.empty() ? nullptr : launch.workingDirectory.c_str();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only async-signal-safe calls until exec.
      if (directory != nullptr && ::chdir(directory) != 0) ::_exit(126);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(error, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      struct sigaction standard {};
      standard.sa_handler = SIG_DFL;
      for (const int number : {SIGTERM, SIGHUP, SIGINT, SIGPIPE, SIGXFSZ})
        ::sigaction(number, &standard, nullptr);
      if (launch.fileSizeLimitBytes) {
        const rlimit limit{*launch.fileSizeLimitBytes, *launch.fileSizeLimitBytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      }
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (launch.withoutUnnamedFiles && !refuseUnnamedFiles()) ::_exit(125);
      if (launch.heldAtSystemCalls && !traceMe()) ::_exit(125);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    pid_ = pid;
    if (pid_ > 0 && launch.heldAtSystemCalls) hold();
  }
  ~Program() {
    if (pid_ <= 0 || status_) return;
    // Also ends a held program, wherever it stands.
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  /// Its process id; -1 when it could not be started.
  [[nodiscard]] pid_t pid() const { return pid_; }

  /// Waits up to `timeout` for its end: the exit status, 128 + the signal's number when a signal
  /// ended it, or nothing when it still runs. A held program is let go first.
  std::optional<int> waitFor(Clock::duration timeout = kPatience) {
    if (pid_ <= 0 || status_) return status_;
    release();
    // A traced program's stops do not wake a poll of its descriptor, only its end does.
    const int pidFd = traced_ ? -1 : static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    const auto deadline = Clock::now() + timeout;
    while (!reap() && Clock::now() < deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (pidFd >= 0) {
        pollfd ended{pidFd, POLLIN, 0};
        ::poll(&ended, 1, static_cast<int>(left.count()) + 1);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    if (pidFd >= 0) ::close(pidFd);
    return status_;
  }

  /// Sends signal `number` while it runs. To a held program, SIGKILL ends it where it stands; any
  /// other signal arrives once it goes on.
  void signal(int number) {
    if (pid_ > 0 && !status_) ::kill(pid_, number);
  }

  /// Waits until it catches SIGTERM, SIGHUP and SIGINT, that is until its handlers are in place.
  /// Only for a program that then waits (for a key, a printer, an interpreter): one that runs on to
  /// its end can end before it is seen. Not for a held program.
  bool awaitTerminationHandlers(Clock::duration timeout = kPatience) {
    return awaitState(timeout, [&] { return catchesTerminationSignals(); });
  }

  /// Waits until its main thread is blocked writing to a pipe or FIFO: in the write itself, or
  /// polling while it holds a FIFO open, as a printer that waits for the FIFO to take bytes does.
  bool awaitBlockedInPipeWrite(Clock::duration timeout = kPatience) {
    return awaitState(timeout, [&] {
      std::ifstream wchan("/proc/" + std::to_string(pid_) + "/wchan");
      std::string where;
      wchan >> where;
      const bool polling =
          where.find("poll") != std::string::npos || where.find("select") != std::string::npos;
      return where.find("pipe_write") != std::string::npos || (polling && holdsNamedFifo());
    });
  }

  /// For a held program: lets it go on until it catches SIGTERM, SIGHUP and SIGINT, and holds it
  /// at the exit of the call that put the last of those handlers in place. False when it ended
  /// first, or is not held.
  bool stepToTerminationHandlers() {
    // Handlers change only in sigaction, the one call at which a held program stops on its own.
    while (resume(PTRACE_CONT)) {
      if (!toNextCallExit()) return false;
      if (catchesTerminationSignals()) return true;
    }
    return false;
  }

  /// For a held program: lets it make `count` more system calls and holds it at the exit of the
  /// last, where every call it has made is done and the next is not begun. (Between two calls the
  /// program changes nothing outside itself, so a strike there stands for any moment between them.)
  /// False when it ended first, or is not held.
  bool stepCalls(int count = 1) {
    for (int made = 0; made < count; ++made) {
      if (!toNextCallExit()) return false;
    }
    return true;
  }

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
  static uint64_t bit(int number) { return uint64_t{1} << (number - 1); }

  // In the child, before its exec: traced by the test, and stopping at each sigaction call when
  // the test lets it run on to the next.
  static bool traceMe() {
    static sock_filter calls[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rt_sigaction, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    static const sock_fprog filter{static_cast<unsigned short>(std::size(calls)), calls};
    return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 &&
           ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
  }

  // The environment with LeakSanitizer's check off, which would fail under a tracer.
  static std::vector<std::string> withoutLeakCheck(std::vector<std::string> environment) {
    const std::string name = "LSAN_OPTIONS=";
    for (std::string& entry : environment) {
      if (entry.rfind(name, 0) != 0) continue;
      entry += entry.size() == name.size() ? "detect_leaks=0" : ":detect_leaks=0";
      return environment;
    }
    environment.push_back(name + "detect_leaks=0");
    return environment;
  }

  // A held program's first stop is at its exec. From there on it is to stop at the system calls
  // and the sigaction calls the test asks for, and to die with the test.
  void hold() {
    int raw = 0;
    if (::waitpid(pid_, &raw, 0) != pid_) return;
    if (!WIFSTOPPED(raw)) {
      record(raw);
      return;
    }
    traced_ = true;
    held_ = ::ptrace(PTRACE_SETOPTIONS, pid_, nullptr,
                     PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL) == 0;
    if (held_) return;
    ::kill(pid_, SIGKILL);
    if (::waitpid(pid_, &raw, 0) == pid_) status_ = 125;
  }

  // Lets a held program go on with `request` to its next stop of that request's kind: a sigaction
  // call's entry for PTRACE_CONT, any system call's entry or exit for PTRACE_SYSCALL. False when it
  // ended first.
  bool resume(__ptrace_request request) {
    if (!held_ || status_) return false;
    // A signal it gets meanwhile is passed on at once, as if nobody held it.
    int passedOn = 0;
    for (;;) {
      if (::ptrace(request, pid_, nullptr, passedOn) != 0) return false;
      passedOn = 0;
      int raw = 0;
      if (::waitpid(pid_, &raw, 0) != pid_) return false;
      if (!WIFSTOPPED(raw)) {
        held_ = false;
        record(raw);
        return false;
      }
      const int event = raw >> 16;
      if (event == PTRACE_EVENT_SECCOMP) {
        if (request == PTRACE_CONT) return true;
        continue;  // the call's exit stop follows
      }
      if (WSTOPSIG(raw) == (SIGTRAP | 0x80)) return true;
      if (event == 0) passedOn = WSTOPSIG(raw);
    }
  }

  // Lets a held program go on to the exit of its next system call.
  bool toNextCallExit() {
    for (;;) {
      if (!resume(PTRACE_SYSCALL)) return false;
      __ptrace_syscall_info call{};
      // Where the system cannot tell an entry from an exit, every stop counts as an exit.
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof call, &call) <= 0) return true;
      if (call.op == PTRACE_SYSCALL_INFO_EXIT) return true;
    }
  }

  // Lets a held program run on, still traced, to its end.
  void release() {
    if (!held_) return;
    held_ = false;
    // Fails only where it has been killed meanwhile.
    ::ptrace(PTRACE_CONT, pid_, nullptr, 0);
  }

  bool catchesTerminationSignals() const {
    const uint64_t wanted = bit(SIGTERM) | bit(SIGHUP) | bit(SIGINT);
    return (statusField("SigCgt:") & wanted) == wanted;
  }

  // True when one of its descriptors is a FIFO with a name (not an unnamed pipe).
  bool holdsNamedFifo() const {
    const std::filesystem::path descriptors = "/proc/" + std::to_string(pid_) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
      struct stat about {};
      const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      if (error || target.rfind("pipe:", 0) == 0) continue;
      if (::stat(entry.path().c_str(), &about) == 0 && S_ISFIFO(about.st_mode)) return true;
    }
    return false;
  }

  bool reap() {
    if (held_) return false;
    for (;;) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) != pid_) return false;
      if (!WIFSTOPPED(raw)) {
        record(raw);
        return true;
      }
      // A program let go after it was held still stops at its sigaction calls and where it gets a
      // signal, which goes on to it.
      const bool signalled = (raw >> 16) == 0 && WSTOPSIG(raw) != (SIGTRAP | 0x80);
      ::ptrace(PTRACE_CONT, pid_, nullptr, signalled ? WSTOPSIG(raw) : 0);
    }
  }

  void record(int raw) { status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

  // A hexadecimal mask of /proc/PID/status, 0 when it cannot be read.
  uint64_t statusField(const std::string& name) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind(name, 0) == 0) return std::stoull(line.substr(name.size()), nullptr, 16);
    }
    return 0;
  }

  // Looks at the process's state until `reached` holds, it ends, or `timeout` passes.
  template <typename Reached>
  bool awaitState(Clock::duration timeout, Reached reached) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (reap()) return false;
      if (reached()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  pid_t pid_ = -1;
  // Traced from its start; held while it goes on only as far as the test lets it.
  bool traced_ = false;
  bool held_ = false;
  std::optional<int> status_;
};

/// True while process `pid` exists and has not ended (a zombie has ended).
inline bool isRunning(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

/// The processes of process group `group` that have not ended.
inline std::vector<pid_t> livingMembersOfGroup(pid_t group) {
  std::vector<pid_t> members;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    pid_t processGroup = 0;
    fields >> state >> parent >> processGroup;
    if (processGroup == group && state != 'Z') members.push_back(std::stoi(name));
  }
  return members;
}

/// The members of process group `group` still running once each has had up to `timeout` to end:
/// a process sent SIGKILL is still seen running until the kernel has finished it, which on a
/// busy machine can be after the program that killed it has ended.
inline std::vector<pid_t> membersOfGroupStillRunning(pid_t group, Clock::duration timeout = kPatience) {
  const auto deadline = Clock::now() + timeout;
  for (const pid_t member : livingMembersOfGroup(group)) {
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, member, 0));
    if (ended < 0) continue;  // gone already
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd exit{ended, POLLIN, 0};
    ::poll(&exit, 1, static_cast<int>(std::max<long long>(left, 0)));
    ::close(ended);
  }
  return livingMembersOfGroup(group);
}

/// The masks of blocked and ignored signals in a copy of /proc/PID/status.
struct Dispositions {
  uint64_t blocked = 0;
  uint64_t ignored = 0;
};
inline Dispositions readDispositions(const std::string& statusCopy) {
  Dispositions found;
  std::istringstream lines(statusCopy);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("SigBlk:", 0) == 0) found.blocked = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("SigIgn:", 0) == 0) found.ignored = std::stoull(line.substr(7), nullptr, 16);
  }
  return found;
}

/// A FIFO whose buffer the test has filled, so a program writing to it blocks until the test
/// reads; the test's descriptor is both a reader and a writer, so opening it never blocks.
class FullFifo {
 public:
  explicit FullFifo(const std::filesystem::path& path) : path_(path) {
    if (::mkfifo(path.c_str(), 0644) != 0) return;
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    // The smallest buffer the system allows, so little filler is needed.
    ::fcntl(fd_, F_SETPIPE_SZ, 4096);
    const std::string filler(512, '#');
    for (;;) {
      const ssize_t written = ::write(fd_, filler.data(), filler.size());
      if (written <= 0) break;
      fillerBytes_ += static_cast<size_t>(written);
    }
  }
  ~FullFifo() { close(); }
  FullFifo(const FullFifo&) = delete;
  FullFifo& operator=(const FullFifo&) = delete;

  /// True when the FIFO exists and is full.
  [[nodiscard]] bool ready() const { return fd_ >= 0 && fillerBytes_ > 0; }
  /// How many filler bytes come before what the program writes.
  [[nodiscard]] size_t fillerBytes() const { return fillerBytes_; }

  /// Reads until `count` bytes have come or `timeout` has passed; what came.
  std::string read(size_t count, Clock::duration timeout = kPatience) {
    std::string bytes;
    const auto deadline = Clock::now() + timeout;
    char buffer[4096];
    while (bytes.size() < count && Clock::now() < deadline) {
      pollfd readable{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (::poll(&readable, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
      const ssize_t got = ::read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (got > 0) bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }

  /// Closes the test's end: with no other reader, the FIFO's reader is gone.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  size_t fillerBytes_ = 0;
};

/// The names in `directory` that are the file layer's temporary files.
inline std::vector<std::string> temporaryFiles(const std::filesystem::path& directory) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".zan-", 0) == 0) found.push_back(name);
  }
  return found;
}

}  // namespace zan::testing::faults
