// Termination requests: real signals from this process and from another one are recorded and wake
// a waiter; ignored signals stay ignored; children get the default dispositions back.
#include "platform/posix/termination.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/posix/interpreter.h"

extern char** environ;

namespace zan::platform::posix {
namespace {

struct Signal {
  int number;
  const char* name;
};
const std::vector<Signal> kSignals = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

// Whether `fd` is readable within `timeoutMs`.
bool readable(int fd, int timeoutMs) {
  pollfd watched{fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&watched, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready == 1 && (watched.revents & POLLIN) != 0;
}

// Sets the disposition of `number` for the test's span and gives the old one back afterwards.
class Disposition {
 public:
  Disposition(int number, void (*handler)(int)) : number_(number) {
    struct sigaction wanted {};
    wanted.sa_handler = handler;
    sigemptyset(&wanted.sa_mask);
    ::sigaction(number_, &wanted, &previous_);
  }
  ~Disposition() { ::sigaction(number_, &previous_, nullptr); }
  Disposition(const Disposition&) = delete;
  Disposition& operator=(const Disposition&) = delete;

 private:
  int number_;
  struct sigaction previous_ {};
};

void (*currentHandler(int number))(int) {
  struct sigaction current {};
  ::sigaction(number, nullptr, &current);
  return current.sa_handler;
}

TEST(TerminationTest, NothingIsRequestedUntilASignalComes) {
  const TerminationRequests termination;
  EXPECT_FALSE(termination.requested());
  ASSERT_GE(termination.wakeFd(), 0);
  EXPECT_FALSE(readable(termination.wakeFd(), 0));
}

TEST(TerminationTest, EachSignalIsRecordedAndWakesTheWaiter) {
  for (const Signal& signal : kSignals) {
    SCOPED_TRACE(signal.name);
    const Disposition standard(signal.number, SIG_DFL);
    const TerminationRequests termination;
    ASSERT_EQ(::kill(::getpid(), signal.number), 0);
    // Still here: the signal was only recorded.
    EXPECT_TRUE(termination.requested());
    EXPECT_TRUE(readable(termination.wakeFd(), 0));
    termination.drainWake();
    EXPECT_FALSE(readable(termination.wakeFd(), 0));
    EXPECT_TRUE(termination.requested()) << "draining the wake-up forgets nothing";
  }
}

TEST(TerminationTest, ASignalFromAnotherProcessWakesAWaitingPoll) {
  const Disposition standard(SIGTERM, SIG_DFL);
  const TerminationRequests termination;
  std::string kill = "/bin/kill";
  std::string option = "-TERM";
  std::string target = std::to_string(::getpid());
  char* argv[] = {kill.data(), option.data(), target.data(), nullptr};
  pid_t sender = -1;
  ASSERT_EQ(::posix_spawn(&sender, kill.c_str(), nullptr, nullptr, argv, environ), 0);
  // Blocks until the request arrives (the test's own time limit catches a wake-up that never comes).
  EXPECT_TRUE(readable(termination.wakeFd(), -1));
  EXPECT_TRUE(termination.requested());
  int status = 0;
  ASSERT_EQ(::waitpid(sender, &status, 0), sender);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TerminationTest, ASignalIgnoredAtStartStaysIgnored) {
  for (const Signal& signal : kSignals) {
    SCOPED_TRACE(signal.name);
    const Disposition ignored(signal.number, SIG_IGN);
    const TerminationRequests termination;
    EXPECT_EQ(currentHandler(signal.number), SIG_IGN);
    ASSERT_EQ(::kill(::getpid(), signal.number), 0);
    EXPECT_FALSE(termination.requested());
    EXPECT_FALSE(readable(termination.wakeFd(), 0));
  }
}

TEST(TerminationTest, AFullWakePipeNeitherBlocksTheHandlerNorChangesErrno) {
  const Disposition standard(SIGHUP, SIG_DFL);
  const TerminationRequests termination;
  // More requests than the pipe holds bytes: the later writes fail, and must fail quietly.
  for (int i = 0; i < 70000; ++i) ::raise(SIGHUP);
  errno = EDOM;
  ::raise(SIGHUP);
  EXPECT_EQ(errno, EDOM);
  EXPECT_TRUE(termination.requested());
  termination.drainWake();
  EXPECT_FALSE(readable(termination.wakeFd(), 0));
}

TEST(TerminationTest, RequestsAfterTheEndAreHarmlessAndANewOneStartsClear) {
  const Disposition standard(SIGTERM, SIG_DFL);
  {
    const TerminationRequests first;
    ::raise(SIGTERM);
    EXPECT_TRUE(first.requested());
  }
  // The program is in its last steps: a request must not kill it now.
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  const TerminationRequests second;
  EXPECT_FALSE(second.requested());
  EXPECT_FALSE(readable(second.wakeFd(), 0));
}

TEST(TerminationTest, AChildGetsEveryDefaultBackAndItsRequestsAreNotTheParents) {
  struct Case {
    bool reset;
    bool killedBySignal;
  };
  const Disposition standard(SIGTERM, SIG_DFL);
  // What the program inherited (an ignored interrupt, as in a background job) is not handed on.
  const Disposition ignoredInterrupt(SIGINT, SIG_IGN);
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.reset ? "reset in the child" : "left as inherited");
    const TerminationRequests termination;
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGQUIT);
    sigset_t before;
    ASSERT_EQ(::sigprocmask(SIG_BLOCK, &quit, &before), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      if (c.reset) resetSignalsInChild();
      sigset_t blocked;
      ::sigprocmask(SIG_SETMASK, nullptr, &blocked);
      if (sigismember(&blocked, SIGQUIT) == 1) ::_exit(0);
      ::raise(SIGTERM);
      ::raise(SIGINT);
      ::_exit(0);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM, c.killedBySignal);
    EXPECT_EQ(WIFEXITED(status) && WEXITSTATUS(status) == 0, !c.killedBySignal);
    // A child's request may wake the parent's waiter, but it is not the parent's request.
    EXPECT_FALSE(termination.requested());
  }
}

TEST(TerminationTest, AChildsInterruptActsEvenWhereTheProgramIgnoresIt) {
  const Disposition ignoredInterrupt(SIGINT, SIG_IGN);
  const pid_t child = ::fork();
  if (child == 0) {
    resetSignalsInChild();
    ::raise(SIGINT);
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
}

}  // namespace
}  // namespace zan::platform::posix
