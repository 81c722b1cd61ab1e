// Choosing, starting and waiting for the command interpreter.
#include "platform/posix/interpreter.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace zan::platform::posix {

namespace {

std::string_view entryValue(char** environment, std::string_view prefix) {
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.substr(0, prefix.size()) == prefix) return text.substr(prefix.size());
  }
  return {};
}

bool hasEntry(char** environment, std::string_view prefix) {
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::string_view(*entry).substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// The interpreter's environment: the program's own, with TERM=dumb, as the teletype is one.
std::vector<std::string> interpreterEnvironment(char** environment) {
  std::vector<std::string> entries;
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::string_view(*entry).substr(0, 5) != "TERM=") entries.emplace_back(*entry);
  }
  entries.emplace_back("TERM=dumb");
  return entries;
}

// Waits until the child has run its program (the close-on-exec pipe ends) or said why it could
// not (its errno on the pipe); that errno, or 0.
int execFailure(int errorRead) {
  int execError = 0;
  ssize_t got = -1;
  do {
    got = ::read(errorRead, &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof execError) ? execError : 0;
}

}  // namespace

InterpreterOutcome outcomeOf(int error) {
  return error == ENOMEM || error == EAGAIN ? InterpreterOutcome::OutOfMemory
                                            : InterpreterOutcome::CannotStart;
}

std::string chooseInterpreter(char** environment) {
  if (hasEntry(environment, "COMSPEC=")) return std::string(entryValue(environment, "COMSPEC="));
  struct stat info {};
  if (::stat("/COMMAND.COM", &info) == 0 && S_ISREG(info.st_mode)) return "/COMMAND.COM";
  const std::string_view shell = entryValue(environment, "SHELL=");
  if (!shell.empty()) return std::string(shell);
  return "/bin/sh";
}

void resetSignalsInChild() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &standard, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

InterpreterProcess::~InterpreterProcess() {
  terminate();
  closeOutput();
}

void InterpreterProcess::closeOutput() {
  output_.reset();
}

InterpreterOutcome InterpreterProcess::start(const std::string& program, char** environment, Io io) {
  io_ = io;
  // Everything the child needs is made before the fork: after it only exec and _exit are called.
  std::vector<std::string> entries = interpreterEnvironment(environment);
  std::vector<char*> envp;
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  int errorPipe[2] = {-1, -1};
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return outcomeOf(errno);
  OwnedFd errorRead(errorPipe[0]);
  OwnedFd errorWrite(errorPipe[1]);
  OwnedFd outputRead;
  OwnedFd outputWrite;
  if (io == Io::OutputPipe) {
    int outputPipe[2] = {-1, -1};
    if (::pipe2(outputPipe, O_CLOEXEC) != 0) return outcomeOf(errno);
    outputRead.reset(outputPipe[0]);
    outputWrite.reset(outputPipe[1]);
  }
  OwnedFd devNull(io == Io::OutputPipe ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1);

  pid_t pid = -1;
  if (io == Io::PseudoTerminal) {
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(kTextRows - 1);
    size.ws_col = static_cast<unsigned short>(kTextColumns);
    int master = -1;
    pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid > 0) output_.reset(master);
  } else {
    pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);  // its own group, so a hang-up reaches whatever it starts
      ::dup2(devNull.get(), 0);
      ::dup2(outputWrite.get(), 1);
      ::dup2(outputWrite.get(), 2);
    }
  }
  if (pid == 0) {
    // The child's copies go with exec (close-on-exec) or _exit; no owner here runs its destructor.
    resetSignalsInChild();
    ::execve(path.c_str(), argv, envp.data());
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(errorWrite.get(), &error, sizeof error);
    ::_exit(127);
  }
  const int forkError = errno;
  // Now, not at the end: the error pipe ends, and the output pipe reaches its end of file, only once
  // no write end is left in this process.
  errorWrite.reset();
  devNull.reset();
  outputWrite.reset();
  if (pid < 0) return outcomeOf(forkError);
  if (io == Io::OutputPipe) output_ = std::move(outputRead);
  group_.emplace(pid);
  const int execError = execFailure(errorRead.get());
  errorRead.reset();
  if (execError != 0) {
    wait();
    closeOutput();
    return outcomeOf(execError);
  }
  return InterpreterOutcome::Exited;
}

void InterpreterProcess::wait() {
  if (group_) group_->reap();
  group_.reset();
}

void InterpreterProcess::terminate() {
  if (!group_) return;
  closeOutput();
  group_->end();
  group_.reset();
}

InterpreterOutcome runInterpreterWithoutInput(InterpreterConsole& console, char** environment,
                                              const TerminationRequests* termination) {
  InterpreterProcess process;
  const InterpreterOutcome started =
      process.start(chooseInterpreter(environment), environment, InterpreterProcess::Io::OutputPipe);
  if (started != InterpreterOutcome::Exited) return started;
  const int wakeFd = termination != nullptr ? termination->wakeFd() : -1;
  // The end is the interpreter's exit; its output may end earlier (it closed it) or later (a job
  // it left running holds the pipe), and only what came before the exit is shown.
  bool outputOpen = true;
  bool exited = false;
  constexpr size_t kDrainAfterExit = 64 * 1024;
  size_t drainedAfterExit = 0;
  char buffer[4096];
  for (;;) {
    if (termination != nullptr && termination->requested()) {
      process.terminate();
      return InterpreterOutcome::EndRequested;
    }
    if (exited) {
      // What it wrote before its exit is waiting now; a job left behind cannot keep us here.
      pollfd pending{outputOpen ? process.outputFd() : -1, POLLIN, 0};
      if (!outputOpen || drainedAfterExit >= kDrainAfterExit || ::poll(&pending, 1, 0) <= 0) break;
    } else {
      console.beforeWait();
      pollfd watched[3] = {{outputOpen ? process.outputFd() : -1, POLLIN, 0},
                           {process.exitFd(), POLLIN, 0},
                           {wakeFd, POLLIN, 0}};
      const int ready = ::poll(watched, 3, -1);
      console.afterWait();
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) break;
      if ((watched[2].revents & POLLIN) != 0) termination->drainWake();
      if (watched[1].revents != 0) exited = true;
      if (watched[0].revents == 0) continue;
    }
    const ssize_t got = ::read(process.outputFd(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      outputOpen = false;
      // Without a way to see the exit, the end of the output is the end.
      if (process.exitFd() < 0) break;
      continue;
    }
    if (exited) drainedAfterExit += static_cast<size_t>(got);
    console.show(std::string_view(buffer, static_cast<size_t>(got)));
  }
  process.wait();
  return InterpreterOutcome::Exited;
}

}  // namespace zan::platform::posix
