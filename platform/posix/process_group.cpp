// A child process group: its end watched through a process descriptor, hang-up and kill.
#include "platform/posix/process_group.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace zan::platform::posix {

namespace {

using namespace std::chrono_literals;

// How long a group that was hung up on gets before it is killed.
constexpr auto kHangUpGrace = 500ms;
// How often the leader is looked at where no process descriptor can be had.
constexpr auto kLookAgain = 20ms;

int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

std::chrono::milliseconds timeLeft(ProcessGroup::Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - ProcessGroup::Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

WaitOutcome pauseUntil(DescriptorWait& wait, ProcessGroup::Clock::time_point deadline) {
  // A pipe nobody writes to: the wait can only end by time or by a request to end.
  int ends[2] = {-1, -1};
  const bool haveQuiet = ::pipe2(ends, O_CLOEXEC) == 0;
  const OwnedFd quietRead(haveQuiet ? ends[0] : -1);
  const OwnedFd quietWrite(haveQuiet ? ends[1] : -1);
  WaitOutcome outcome = WaitOutcome::TimedOut;
  do {
    outcome = wait.waitFor(quietRead.get(), POLLIN, timeLeft(deadline));
  } while (outcome == WaitOutcome::Ready && ProcessGroup::Clock::now() < deadline);
  return outcome == WaitOutcome::EndRequested ? outcome : WaitOutcome::TimedOut;
}

// A process descriptor is always closed on exec.
ProcessGroup::ProcessGroup(pid_t leader) : leader_(leader), pidFd_(openProcessDescriptor(leader)) {}

ProcessGroup::~ProcessGroup() {
  end();
}

bool ProcessGroup::leaderEnded() const {
  siginfo_t info{};
  // WNOWAIT: the leader stays a zombie, so its group's id cannot be taken by another process.
  if (::waitid(P_PID, static_cast<id_t>(leader_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno != EINTR;  // ECHILD: reaped elsewhere already
  }
  return info.si_pid == leader_;
}

WaitOutcome ProcessGroup::awaitEnd(DescriptorWait& wait, Clock::time_point deadline) {
  if (leader_ <= 0) return WaitOutcome::Ready;
  for (;;) {
    if (leaderEnded()) return WaitOutcome::Ready;
    if (Clock::now() >= deadline) return WaitOutcome::TimedOut;
    WaitOutcome outcome = WaitOutcome::TimedOut;
    if (pidFd_) {
      outcome = wait.waitFor(pidFd_.get(), POLLIN, timeLeft(deadline));
    } else {
      outcome = pauseUntil(wait, std::min(deadline, Clock::now() + kLookAgain));
    }
    if (outcome == WaitOutcome::EndRequested) return outcome;
  }
}

std::optional<int> ProcessGroup::reap() {
  if (leader_ <= 0) return std::nullopt;
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = ::waitpid(leader_, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  leader_ = -1;
  pidFd_.reset();
  if (reaped < 0) return std::nullopt;
  return status;
}

bool ProcessGroup::awaitEndQuietly(std::chrono::milliseconds grace) const {
  const auto deadline = Clock::now() + grace;
  for (;;) {
    if (leaderEnded()) return true;
    const auto left = timeLeft(deadline);
    if (left.count() == 0) return false;
    if (pidFd_) {
      pollfd ended{pidFd_.get(), POLLIN, 0};
      ::poll(&ended, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, kLookAgain));
    }
  }
}

void ProcessGroup::end() {
  if (leader_ <= 0) return;
  ::kill(-leader_, SIGHUP);
  ::kill(-leader_, SIGCONT);  // a stopped member would never see the hang-up
  awaitEndQuietly(kHangUpGrace);
  // The leader is not reaped yet, so the group's id is still this group's.
  ::kill(-leader_, SIGKILL);
  reap();
}

}  // namespace zan::platform::posix
