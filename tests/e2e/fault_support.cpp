// Support for the fault tests: starting, holding and awaiting programs, the states of a process a
// test looks at, and a FIFO filled up.
#include "tests/e2e/fault_support.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/unnamed_files.h"

namespace zan::testing::faults {

::testing::AssertionResult reportsRunTimeError(const std::string& output, const std::string& message) {
  const std::regex report("\r\n" + message + " in module ZAN      at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  if (std::regex_match(output, report)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "standard output is \"" << output << "\", not the report of \"" << message << "\"";
}

namespace {

uint64_t bit(int number) {
  return uint64_t{1} << (number - 1);
}

// In the child, before its exec: traced by the test, and stopping at each sigaction call when
// the test lets it run on to the next.
bool traceMe() {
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
std::vector<std::string> withoutLeakCheck(std::vector<std::string> environment) {
  const std::string name = "LSAN_OPTIONS=";
  for (std::string& entry : environment) {
    if (entry.rfind(name, 0) != 0) continue;
    entry += entry.size() == name.size() ? "detect_leaks=0" : ":detect_leaks=0";
    return environment;
  }
  environment.push_back(name + "detect_leaks=0");
  return environment;
}

}  // namespace

Program::Program(const Launch& launch) {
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

Program::~Program() {
  if (pid_ <= 0 || status_) return;
  // Also ends a held program, wherever it stands.
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::optional<int> Program::waitFor(Clock::duration timeout) {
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

void Program::signal(int number) {
  if (pid_ > 0 && !status_) ::kill(pid_, number);
}

template <typename Reached>
bool Program::awaitState(Clock::duration timeout, Reached reached) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (reap()) return false;
    if (reached()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool Program::awaitTerminationHandlers(Clock::duration timeout) {
  return awaitState(timeout, [&] { return catchesTerminationSignals(); });
}

bool Program::awaitBlockedInPipeWrite(Clock::duration timeout) {
  return awaitState(timeout, [&] {
    std::ifstream wchan("/proc/" + std::to_string(pid_) + "/wchan");
    std::string where;
    wchan >> where;
    const bool polling = where.find("poll") != std::string::npos || where.find("select") != std::string::npos;
    return where.find("pipe_write") != std::string::npos || (polling && holdsNamedFifo());
  });
}

bool Program::stepToTerminationHandlers() {
  // Handlers change only in sigaction, the one call at which a held program stops on its own.
  while (resume(PTRACE_CONT)) {
    if (!toNextCallExit()) return false;
    if (catchesTerminationSignals()) return true;
  }
  return false;
}

bool Program::stepCalls(int count) {
  for (int made = 0; made < count; ++made) {
    if (!toNextCallExit()) return false;
  }
  return true;
}

// A held program's first stop is at its exec. From there on it is to stop at the system calls
// and the sigaction calls the test asks for, and to die with the test.
void Program::hold() {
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
bool Program::resume(__ptrace_request request) {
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
bool Program::toNextCallExit() {
  for (;;) {
    if (!resume(PTRACE_SYSCALL)) return false;
    __ptrace_syscall_info call{};
    // Where the system cannot tell an entry from an exit, every stop counts as an exit.
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof call, &call) <= 0) return true;
    if (call.op == PTRACE_SYSCALL_INFO_EXIT) return true;
  }
}

// Lets a held program run on, still traced, to its end.
void Program::release() {
  if (!held_) return;
  held_ = false;
  // Fails only where it has been killed meanwhile.
  ::ptrace(PTRACE_CONT, pid_, nullptr, 0);
}

bool Program::catchesTerminationSignals() const {
  const uint64_t wanted = bit(SIGTERM) | bit(SIGHUP) | bit(SIGINT);
  return (statusField("SigCgt:") & wanted) == wanted;
}

// True when one of its descriptors is a FIFO with a name (not an unnamed pipe).
bool Program::holdsNamedFifo() const {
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

bool Program::reap() {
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

void Program::record(int raw) {
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// A hexadecimal mask of /proc/PID/status, 0 when it cannot be read.
uint64_t Program::statusField(const std::string& name) const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name, 0) == 0) return std::stoull(line.substr(name.size()), nullptr, 16);
  }
  return 0;
}

Dispositions readDispositions(const std::string& statusCopy) {
  Dispositions found;
  std::istringstream lines(statusCopy);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("SigBlk:", 0) == 0) found.blocked = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("SigIgn:", 0) == 0) found.ignored = std::stoull(line.substr(7), nullptr, 16);
  }
  return found;
}

FullFifo::FullFifo(const std::filesystem::path& path) : path_(path) {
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

std::string FullFifo::read(size_t count, Clock::duration timeout) {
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

void FullFifo::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::vector<std::string> temporaryFiles(const std::filesystem::path& directory) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".zan-", 0) == 0) found.push_back(name);
  }
  return found;
}

}  // namespace zan::testing::faults
