// The printer: a device or file opened for appending, or a command fed through a pipe, and the
// waits for either that a printer which takes nothing would otherwise make endless.
#include "platform/posix/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/held_output.h"
#include "platform/posix/captured_output.h"
#include "platform/posix/errno_status.h"
#include "platform/posix/owned_fd.h"
#include "platform/posix/process_group.h"
#include "platform/print_title.h"

extern char** environ;

namespace zan::platform::posix {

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

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How soon a FIFO is looked at again for a reader where the open cannot wait for one itself, and a
// device asked again that said it would take bytes and then did not.
constexpr auto kLookAgain = 100ms;

enum class FeedOutcome { Done, Failed, TimedOut, EndRequested };

struct Fed {
  FeedOutcome outcome = FeedOutcome::Done;
  int error = 0;  ///< errno of a failed write
};

// Hands every byte to `fd`, waiting through `wait` while it takes none; `patience` without a byte
// taken is a timeout.
Fed feed(int fd, std::string_view bytes, DescriptorWait& wait, std::chrono::milliseconds patience) {
  auto deadline = Clock::now() + patience;
  bool refusedWhenReady = false;
  while (!bytes.empty()) {
    ssize_t written = 0;
    int error = 0;
    {
      const SigpipeGuard guard;
      written = ::write(fd, bytes.data(), bytes.size());
      error = errno;
    }
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      deadline = Clock::now() + patience;
      refusedWhenReady = false;
      continue;
    }
    if (written < 0 && error == EINTR) continue;
    if (written < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      // A device that said it would take bytes and did not is not believed again at once.
      const WaitOutcome outcome = refusedWhenReady
                                      ? pauseUntil(wait, std::min(deadline, Clock::now() + kLookAgain))
                                      : wait.waitFor(fd, POLLOUT, timeLeft(deadline));
      if (outcome == WaitOutcome::EndRequested) return {FeedOutcome::EndRequested, 0};
      if (outcome == WaitOutcome::TimedOut && Clock::now() >= deadline) return {FeedOutcome::TimedOut, 0};
      refusedWhenReady = outcome == WaitOutcome::Ready;
      continue;
    }
    return {FeedOutcome::Failed, written < 0 ? error : ENOSPC};
  }
  return {FeedOutcome::Done, 0};
}

// How many bytes wait in the pipe `fd` is an end of; -1 when that cannot be told.
int unreadBytes(const OwnedFd& fd) {
  int count = 0;
  if (!fd || ::ioctl(fd.get(), FIONREAD, &count) != 0) return -1;
  return count;
}

FileStatus commandVerdict(std::optional<int> waitStatus, bool leftUnread) {
  const bool exited = waitStatus && WIFEXITED(*waitStatus);
  const int code = exited ? WEXITSTATUS(*waitStatus) : -1;
  if (code == 126 || code == 127) return FileStatus::DeviceUnavailable;
  if (leftUnread) return FileStatus::DeviceFault;
  // A command already reaped elsewhere (SIGCHLD ignored) gives no verdict.
  if (!waitStatus || code == 0) return FileStatus::Ok;
  return FileStatus::DeviceFault;
}

class CommandPrinter final : public OutputFile {
 public:
  CommandPrinter(pid_t child, OwnedFd input, std::unique_ptr<CapturedOutput> said, DescriptorWait& wait,
                 std::chrono::milliseconds patience)
      : group_(child), input_(std::move(input)), said_(std::move(said)), wait_(wait), patience_(patience) {}
  CommandPrinter(const CommandPrinter&) = delete;
  CommandPrinter& operator=(const CommandPrinter&) = delete;
  // An unfinished print is abandoned: the input closes first, then the group is ended.
  ~CommandPrinter() override = default;

  FileStatus write(std::string_view bytes) override {
    if (!input_) return FileStatus::DeviceIoError;
    const Fed fed = feed(input_.get(), bytes, wait_, patience_);
    if (fed.outcome == FeedOutcome::Done) return FileStatus::Ok;
    input_.reset();
    return tell(writeFailure(fed));
  }

  FileStatus finish() override {
    if (!input_) return FileStatus::DeviceIoError;
    // A reader of our own on the pipe, which never reads: what it still holds once the command has
    // exited is what the command left unread.
    const std::string self = "/proc/self/fd/" + std::to_string(input_.get());
    OwnedFd watcher(::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    input_.reset();
    return tell(settle(watcher, false));
  }

 private:
  FileStatus writeFailure(const Fed& fed) {
    switch (fed.outcome) {
      case FeedOutcome::TimedOut:
        group_.end();
        return FileStatus::DeviceTimeout;
      case FeedOutcome::EndRequested:
        group_.end();
        return FileStatus::Interrupted;
      case FeedOutcome::Done:
      case FeedOutcome::Failed:
        break;
    }
    // Nobody reads any more: the command stopped before the last byte.
    if (fed.error == EPIPE) return settle(OwnedFd(), true);
    group_.end();
    return printerWriteStatus(fed.error, true);
  }

  // Hands what the command said, now that it has ended, to the host with the print's verdict.
  FileStatus tell(FileStatus verdict) {
    if (said_) wait_.printerSaid(said_->finish(), verdict != FileStatus::Ok);
    said_.reset();
    return verdict;
  }

  // Awaits the command's exit and gives its verdict; the command is ended when it does not exit in
  // time, or the program is asked to end first.
  FileStatus settle(const OwnedFd& watcher, bool stoppedReading) {
    // While bytes wait in the pipe the command is looked at now and then, to tell a slow reader
    // from one that takes nothing; once they are gone, one wait does.
    const auto glance = std::clamp<std::chrono::milliseconds>(patience_ / 10, 1ms, 1s);
    auto lastTaken = Clock::now();
    int unread = unreadBytes(watcher);
    for (;;) {
      const auto deadline = lastTaken + patience_;
      const auto until = unread > 0 ? std::min(deadline, Clock::now() + glance) : deadline;
      const WaitOutcome outcome = group_.awaitEnd(wait_, until);
      if (outcome == WaitOutcome::Ready) break;
      if (outcome == WaitOutcome::EndRequested) {
        group_.end();
        return FileStatus::Interrupted;
      }
      const int nowUnread = unreadBytes(watcher);
      if (nowUnread < unread) lastTaken = Clock::now();
      unread = nowUnread;
      if (Clock::now() >= lastTaken + patience_) {
        group_.end();
        return FileStatus::DeviceTimeout;
      }
    }
    const bool leftUnread = stoppedReading || unreadBytes(watcher) > 0;
    return commandVerdict(group_.reap(), leftUnread);
  }

  ProcessGroup group_;
  OwnedFd input_;
  std::unique_ptr<CapturedOutput> said_;
  DescriptorWait& wait_;
  std::chrono::milliseconds patience_;
};

class PathPrinter final : public OutputFile {
 public:
  PathPrinter(OwnedFd output, bool isDevice, DescriptorWait& wait, std::chrono::milliseconds patience)
      : output_(std::move(output)), isDevice_(isDevice), wait_(wait), patience_(patience) {}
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
    const Fed fed = feed(output_.get(), bytes, wait_, patience_);
    if (fed.outcome == FeedOutcome::Done) return FileStatus::Ok;
    const FileStatus status = fed.outcome == FeedOutcome::TimedOut ? FileStatus::DeviceTimeout
                              : fed.outcome == FeedOutcome::EndRequested
                                  ? FileStatus::Interrupted
                                  : printerWriteStatus(fed.error, isDevice_);
    restoreTerminal();
    output_.reset();
    return status;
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
  DescriptorWait& wait_;
  std::chrono::milliseconds patience_;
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

constexpr int kPathFlags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC;

// A descriptor just opened, or why none could be.
struct OpenedFd {
  OwnedFd fd;
  FileStatus status = FileStatus::Ok;
};

// What the thread that opens a FIFO and the thread that waits for it share; whichever is done
// last frees it.
struct FifoOpening {
  std::string target;
  OwnedFd notifyRead;
  OwnedFd notifyWrite;
  std::mutex mutex;
  bool abandoned = false;
  OwnedFd opened;
  int error = 0;
};

void openForWritingAndNotify(const std::shared_ptr<FifoOpening>& opening) {
  int fd = -1;
  do {
    fd = ::open(opening->target.c_str(), kPathFlags);
  } while (fd < 0 && errno == EINTR);
  const int error = errno;
  {
    const std::lock_guard lock(opening->mutex);
    if (opening->abandoned) {
      if (fd >= 0) ::close(fd);
    } else {
      opening->opened.reset(fd);
      opening->error = error;
    }
  }
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(opening->notifyWrite.get(), &byte, 1);
}

// Waits for a reader of the FIFO `target` without waking up now and then: the open blocks on a
// helper thread, and a reader of our own, there for an instant, ends it when the wait does.
// Nothing when no thread can be had.
std::optional<OpenedFd> awaitReaderOnThread(const std::string& target, DescriptorWait& wait,
                                            std::chrono::milliseconds patience) {
  auto opening = std::make_shared<FifoOpening>();
  opening->target = target;
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  opening->notifyRead.reset(ends[0]);
  opening->notifyWrite.reset(ends[1]);
  // Kept free for our own reader, so that it can be opened even when descriptors run out.
  OwnedFd spare(::fcntl(ends[0], F_DUPFD_CLOEXEC, 0));
  if (!spare) return std::nullopt;

  std::thread opener;
  {
    // The signals stay with the program's own thread, whose waits they are meant to end.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
      opener = std::thread(openForWritingAndNotify, opening);
    } catch (const std::system_error&) {
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  if (!opener.joinable()) return std::nullopt;

  const WaitOutcome outcome = wait.waitFor(opening->notifyRead.get(), POLLIN, patience);
  if (outcome == WaitOutcome::Ready) {
    opener.join();
    if (!opening->opened) return OpenedFd{OwnedFd(), printerOpenStatus(opening->error)};
    return OpenedFd{std::move(opening->opened), FileStatus::Ok};
  }
  const FileStatus status =
      outcome == WaitOutcome::EndRequested ? FileStatus::Interrupted : FileStatus::DeviceTimeout;
  spare.reset();
  const OwnedFd reader(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (reader) {
    opener.join();
  } else {
    // The FIFO cannot be read after all: the open is left to itself, and closes what it gets.
    const std::lock_guard lock(opening->mutex);
    opening->abandoned = true;
    opening->opened.reset();
    opener.detach();
  }
  return OpenedFd{OwnedFd(), status};
}

// Looks for a reader of the FIFO `target` now and then, for a FIFO the program may not read.
OpenedFd awaitReaderByLooking(const std::string& target, DescriptorWait& wait,
                              std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    OwnedFd output(::open(target.c_str(), kPathFlags | O_NONBLOCK));
    if (output) return {std::move(output), FileStatus::Ok};
    if (errno != ENXIO) return {OwnedFd(), printerOpenStatus(errno)};
    if (Clock::now() >= deadline) return {OwnedFd(), FileStatus::DeviceTimeout};
    if (pauseUntil(wait, std::min(deadline, Clock::now() + kLookAgain)) == WaitOutcome::EndRequested) {
      return {OwnedFd(), FileStatus::Interrupted};
    }
  }
}

// Opens the FIFO at `path`, which has no reader yet, once one comes.
OpenedFd awaitReader(const std::string& path, DescriptorWait& wait, std::chrono::milliseconds patience) {
  // Reopened through the process's own descriptor, every open below reaches this very FIFO, even
  // when its name is given to another file meanwhile.
  const OwnedFd handle(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (!handle) return {OwnedFd(), printerOpenStatus(errno)};
  std::string target = "/proc/self/fd/" + std::to_string(handle.get());
  if (::access(target.c_str(), F_OK) != 0) target = path;
  std::optional<OpenedFd> onThread;
  if (::faccessat(AT_FDCWD, target.c_str(), R_OK, AT_EACCESS) == 0) {
    onThread = awaitReaderOnThread(target, wait, patience);
  }
  OpenedFd opened = onThread ? std::move(*onThread) : awaitReaderByLooking(target, wait, patience);
  if (opened.fd) ::fcntl(opened.fd.get(), F_SETFL, ::fcntl(opened.fd.get(), F_GETFL) | O_NONBLOCK);
  return opened;
}

bool isFifo(const std::string& path) {
  struct stat about {};
  return ::stat(path.c_str(), &about) == 0 && S_ISFIFO(about.st_mode);
}

OpenedFile openPath(const std::string& path, DescriptorWait& wait, std::chrono::milliseconds patience) {
  // Without blocking: a FIFO with no reader, or a serial line with no carrier, must not hold the
  // program up where its wait cannot see.
  OwnedFd output(::open(path.c_str(), kPathFlags | O_NONBLOCK));
  int error = output ? 0 : errno;
  if (error == ENOENT && !isDeviceDirectory(path)) {
    output.reset(::open(path.c_str(), kPathFlags | O_NONBLOCK | O_CREAT, 0666));
    error = output ? 0 : errno;
  }
  if (error == ENXIO && isFifo(path)) {
    OpenedFd opened = awaitReader(path, wait, patience);
    if (!opened.fd) return {nullptr, opened.status};
    output = std::move(opened.fd);
  }
  if (!output) return {nullptr, printerOpenStatus(error)};
  struct stat about {};
  if (::fstat(output.get(), &about) != 0) return {nullptr, FileStatus::DeviceIoError};
  if (S_ISDIR(about.st_mode)) return {nullptr, FileStatus::DeviceUnavailable};
  if (S_ISREG(about.st_mode)) ::fcntl(output.get(), F_SETFL, ::fcntl(output.get(), F_GETFL) & ~O_NONBLOCK);
  auto printer = std::make_unique<PathPrinter>(std::move(output), S_ISCHR(about.st_mode), wait, patience);
  if (!printer->makeRaw()) return {nullptr, FileStatus::DeviceIoError};
  return {std::move(printer), FileStatus::Ok};
}

// Starts `program` with `arguments` (its name first) and `environment` in a group of its own, its
// standard input, output and error `input`, `output` and `errors`; `program` is looked up on PATH
// when it has no slash. 0 with `child` set, or the errno of the failure.
int spawnInGroup(const std::string& program, std::vector<std::string> arguments, int input, int output,
                 int errors, char* const* environment, pid_t& child) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t defaultSignals;
  sigemptyset(&defaultSignals);
  sigaddset(&defaultSignals, SIGPIPE);
  sigaddset(&defaultSignals, SIGXFSZ);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
  // A group of its own, so that ending it reaches whatever it starts.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int error = ::posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environment);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// Runs `program` with `arguments` (its name first) in a group of its own, its standard input a pipe
// from the printer; `program` is looked up on PATH when it has no slash.
OpenedFile spawnCommand(const std::string& program, std::vector<std::string> arguments, DescriptorWait& wait,
                        std::chrono::milliseconds patience) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return {nullptr, printerOpenStatus(errno)};
  OwnedFd readEnd(ends[0]);
  OwnedFd writeEnd(ends[1]);
  // Only the program's end: the command reads as any program reads its input.
  if (::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK) != 0) return {nullptr, printerOpenStatus(errno)};
  pid_t child = -1;
  // What the command says (a spooler's job number, its complaints) must not reach the screen.
  auto said = std::make_unique<CapturedOutput>();
  const int error = spawnInGroup(program, std::move(arguments), readEnd.get(), said->writeEnd(),
                                 said->writeEnd(), environ, child);
  said->closeWriteEnd();
  if (error != 0) return {nullptr, printerOpenStatus(error)};
  return {std::make_unique<CommandPrinter>(child, std::move(writeEnd), std::move(said), wait, patience),
          FileStatus::Ok};
}

// Whether the spooler can take a print, asked without sending it anything: its scheduler must be
// running, and where the environment names no queue it must have a default one. A queue the
// environment names is left to lp, as lp reads the same variables.
FileStatus spoolerQueueStatus(const std::string& query, DescriptorWait& wait,
                              std::chrono::milliseconds patience) {
  if (query.empty()) return FileStatus::Ok;
  const char* named = std::getenv("LPDEST");
  if (named == nullptr) {
    named = std::getenv("PRINTER");
    if (named != nullptr && std::string_view(named) == "lp") named = nullptr;
  }
  // Either question answers "scheduler is not running" when there is nobody to print.
  const std::string question = named != nullptr ? "-r" : "-d";
  const std::string_view yes = named != nullptr ? "scheduler is running" : "system default destination: ";

  const OwnedFd nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  int ends[2] = {-1, -1};
  if (!nothing || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return printerOpenStatus(errno);
  OwnedFd answer(ends[0]);
  OwnedFd answerEnd(ends[1]);
  // Its answer is read in its own words, whatever language the user reads.
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("LC_ALL=")) entries.emplace_back(*entry);
  }
  entries.emplace_back("LC_ALL=C");
  std::vector<char*> environment;
  for (std::string& entry : entries) environment.push_back(entry.data());
  environment.push_back(nullptr);
  pid_t child = -1;
  CapturedOutput complaints;
  const int error = spawnInGroup(query, {query, question}, nothing.get(), answerEnd.get(),
                                 complaints.writeEnd(), environment.data(), child);
  answerEnd.reset();
  complaints.closeWriteEnd();
  if (error != 0) return printerOpenStatus(error);
  ProcessGroup group(child);

  std::string said;
  const auto deadline = Clock::now() + patience;
  for (;;) {
    char buffer[512];
    const ssize_t got = ::read(answer.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got > 0) {
      if (said.size() < kKeptPrinterOutput) said.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    const WaitOutcome outcome = wait.waitFor(answer.get(), POLLIN, timeLeft(deadline));
    if (outcome == WaitOutcome::EndRequested) {
      group.end();
      return FileStatus::Interrupted;
    }
    if (outcome == WaitOutcome::TimedOut && Clock::now() >= deadline) {
      group.end();
      return FileStatus::DeviceTimeout;
    }
  }
  const WaitOutcome ended = group.awaitEnd(wait, deadline);
  if (ended != WaitOutcome::Ready) {
    group.end();
    return ended == WaitOutcome::EndRequested ? FileStatus::Interrupted : FileStatus::DeviceTimeout;
  }
  group.reap();
  const bool available = said.starts_with(yes);
  // Its answer tells why there is no printer; its complaints are for the program's standard error.
  wait.printerSaid((available ? std::string() : said) + complaints.finish(), !available);
  return available ? FileStatus::Ok : FileStatus::DeviceUnavailable;
}

OpenedFile startCommand(const std::string& command, DescriptorWait& wait,
                        std::chrono::milliseconds patience) {
  return spawnCommand("/bin/sh", {"sh", "-c", command}, wait, patience);
}

// The spooler's lp, started when the print is finished, once the title is known.
class SpoolerPrinter final : public HeldOutput {
 public:
  SpoolerPrinter(std::string program, DescriptorWait& wait, std::chrono::milliseconds patience)
      : program_(std::move(program)), wait_(wait), patience_(patience) {}

 private:
  FileStatus deliver(const std::string& bytes) override {
    OpenedFile lp = spawnCommand(program_, {program_, "-t", printTitle(bytes)}, wait_, patience_);
    if (!lp.file) return lp.status;
    const FileStatus written = lp.file->write(cp437AsUtf8(bytes));
    if (written != FileStatus::Ok) return written;
    return lp.file->finish();
  }

  std::string program_;
  DescriptorWait& wait_;
  std::chrono::milliseconds patience_;
};

}  // namespace

PrinterDestination printerDestination(std::optional<std::string_view> setting) {
  if (!setting) return {PrinterDestination::Kind::Spooler, "lp", "lpstat"};
  const std::string_view text = *setting;
  if (text.empty()) return {};
  if (text.front() != '|') return {PrinterDestination::Kind::Path, std::string(text)};
  const std::string_view command = text.substr(1);
  if (command.find_first_not_of(" \t") == std::string_view::npos) return {};
  return {PrinterDestination::Kind::Command, std::string(command)};
}

OpenedFile openPrinterAt(const PrinterDestination& destination, DescriptorWait& wait,
                         std::chrono::milliseconds patience) {
  switch (destination.kind) {
    case PrinterDestination::Kind::Path:
      return openPath(destination.target, wait, patience);
    case PrinterDestination::Kind::Command:
      return startCommand(destination.target, wait, patience);
    case PrinterDestination::Kind::Spooler: {
      const FileStatus queue = spoolerQueueStatus(destination.destinationQuery, wait, patience);
      if (queue != FileStatus::Ok) return {nullptr, queue};
      return {std::make_unique<SpoolerPrinter>(destination.target, wait, patience), FileStatus::Ok};
    }
    case PrinterDestination::Kind::None:
      break;
  }
  return {nullptr, FileStatus::DeviceUnavailable};
}

}  // namespace zan::platform::posix
