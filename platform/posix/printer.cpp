// The printer: a device or file opened for appending, or a command fed through a pipe.
#include "platform/posix/printer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/posix/errno_status.h"
#include "platform/posix/owned_fd.h"

extern char** environ;

namespace zan::platform {

namespace {

// Holds SIGPIPE back while a write to a pipe runs, and swallows the one that write raised.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipeSignal_);
    sigaddset(&pipeSignal_, SIGPIPE);
    wasPending_ = isPending();
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previous_) == 0;
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;
  ~SigpipeGuard() {
    const int savedErrno = errno;
    if (!wasPending_ && isPending()) {
      const timespec noWait{};
      while (sigtimedwait(&pipeSignal_, nullptr, &noWait) < 0 && errno == EINTR) {
      }
    }
    if (blocked_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = savedErrno;
  }

 private:
  [[nodiscard]] bool isPending() const {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }

  sigset_t pipeSignal_{};
  sigset_t previous_{};
  bool wasPending_ = false;
  bool blocked_ = false;
};

FileStatus commandVerdict(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    const int code = WEXITSTATUS(waitStatus);
    if (code == 0) return FileStatus::Ok;
    if (code == 126 || code == 127) return FileStatus::DeviceUnavailable;
  }
  return FileStatus::DeviceFault;
}

class CommandPrinter final : public OutputFile {
 public:
  CommandPrinter(pid_t child, OwnedFd input) : child_(child), input_(std::move(input)) {}
  CommandPrinter(const CommandPrinter&) = delete;
  CommandPrinter& operator=(const CommandPrinter&) = delete;
  ~CommandPrinter() override {
    input_.reset();
    reap();
  }

  FileStatus write(std::string_view bytes) override {
    if (!input_) return FileStatus::DeviceIoError;
    while (!bytes.empty()) {
      ssize_t written = 0;
      int error = 0;
      {
        const SigpipeGuard guard;
        written = ::write(input_.get(), bytes.data(), bytes.size());
        error = errno;
      }
      if (written < 0 && error == EINTR) continue;
      if (written <= 0) {
        input_.reset();
        const FileStatus verdict = reap();
        if (error == EPIPE && verdict != FileStatus::Ok) return verdict;
        return error == EPIPE ? FileStatus::DeviceIoError : printerWriteStatus(error, true);
      }
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return FileStatus::Ok;
  }

  FileStatus finish() override {
    if (!input_) return FileStatus::DeviceIoError;
    input_.reset();
    return reap();
  }

 private:
  // Waits for the command; a command already reaped elsewhere (SIGCHLD ignored) gives no verdict.
  FileStatus reap() {
    if (child_ <= 0) return FileStatus::Ok;
    int status = 0;
    pid_t reaped = 0;
    do {
      reaped = ::waitpid(child_, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    child_ = -1;
    return reaped < 0 ? FileStatus::Ok : commandVerdict(status);
  }

  pid_t child_ = -1;
  OwnedFd input_;
};

class PathPrinter final : public OutputFile {
 public:
  PathPrinter(OwnedFd output, bool isDevice) : output_(std::move(output)), isDevice_(isDevice) {}
  PathPrinter(const PathPrinter&) = delete;
  PathPrinter& operator=(const PathPrinter&) = delete;
  ~PathPrinter() override { restoreTerminal(); }

  /// Switches a terminal to raw mode; false when it refuses.
  bool makeRaw() {
    if (!::isatty(output_.get())) return true;
    termios raw{};
    if (::tcgetattr(output_.get(), &savedTerminal_) != 0) return false;
    raw = savedTerminal_;
    ::cfmakeraw(&raw);
    if (::tcsetattr(output_.get(), TCSANOW, &raw) != 0) return false;
    terminalSaved_ = true;
    return true;
  }

  FileStatus write(std::string_view bytes) override {
    if (!output_) return FileStatus::DeviceIoError;
    while (!bytes.empty()) {
      const ssize_t written = ::write(output_.get(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        const FileStatus status = printerWriteStatus(written < 0 ? errno : ENOSPC, isDevice_);
        restoreTerminal();
        output_.reset();
        return status;
      }
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return FileStatus::Ok;
  }

  FileStatus finish() override {
    if (!output_) return FileStatus::DeviceIoError;
    restoreTerminal();
    const int error = output_.close();
    return error == 0 ? FileStatus::Ok : printerWriteStatus(error, isDevice_);
  }

 private:
  void restoreTerminal() {
    if (terminalSaved_ && output_) ::tcsetattr(output_.get(), TCSANOW, &savedTerminal_);
    terminalSaved_ = false;
  }

  OwnedFd output_;
  bool isDevice_ = false;
  termios savedTerminal_{};
  bool terminalSaved_ = false;
};

// A missing device is a printer that is not there: a file made in its place would swallow the printout.
bool isDeviceDirectory(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char* resolved = ::realpath(directory.c_str(), nullptr);
  if (resolved == nullptr) return true;
  const std::string_view canonical = resolved;
  const bool device = canonical == "/dev" || canonical.starts_with("/dev/");
  std::free(resolved);
  return device;
}

OpenedFile openPath(const std::string& path) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC;
  OwnedFd output(::open(path.c_str(), kFlags));
  if (!output && errno == ENOENT && !isDeviceDirectory(path)) {
    output.reset(::open(path.c_str(), kFlags | O_CREAT, 0666));
  }
  if (!output) return {nullptr, printerOpenStatus(errno)};
  struct stat about {};
  if (::fstat(output.get(), &about) != 0) return {nullptr, FileStatus::DeviceIoError};
  if (S_ISDIR(about.st_mode)) return {nullptr, FileStatus::DeviceUnavailable};
  auto printer = std::make_unique<PathPrinter>(std::move(output), S_ISCHR(about.st_mode));
  if (!printer->makeRaw()) return {nullptr, FileStatus::DeviceIoError};
  return {std::move(printer), FileStatus::Ok};
}

OpenedFile startCommand(const std::string& command) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return {nullptr, printerOpenStatus(errno)};
  OwnedFd readEnd(ends[0]);
  OwnedFd writeEnd(ends[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, readEnd.get(), STDIN_FILENO);
  // What the command says (a spooler's job number) must not mix with the program's own output.
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t defaultSignals;
  sigemptyset(&defaultSignals);
  sigaddset(&defaultSignals, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string shellName = "sh";
  std::string option = "-c";
  std::string commandText = command;
  std::vector<char*> arguments = {shellName.data(), option.data(), commandText.data(), nullptr};
  pid_t child = -1;
  const int error = ::posix_spawn(&child, "/bin/sh", &actions, &attributes, arguments.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {nullptr, printerOpenStatus(error)};
  return {std::make_unique<CommandPrinter>(child, std::move(writeEnd)), FileStatus::Ok};
}

}  // namespace

PrinterDestination printerDestination(std::optional<std::string_view> setting) {
  const std::string_view text = setting.value_or("|lp");
  if (text.empty()) return {};
  if (text.front() != '|') return {PrinterDestination::Kind::Path, std::string(text)};
  const std::string_view command = text.substr(1);
  if (command.find_first_not_of(" \t") == std::string_view::npos) return {};
  return {PrinterDestination::Kind::Command, std::string(command)};
}

OpenedFile openPrinterAt(const PrinterDestination& destination) {
  switch (destination.kind) {
    case PrinterDestination::Kind::Path:
      return openPath(destination.target);
    case PrinterDestination::Kind::Command:
      return startCommand(destination.target);
    case PrinterDestination::Kind::None:
      break;
  }
  return {nullptr, FileStatus::DeviceUnavailable};
}

}  // namespace zan::platform
