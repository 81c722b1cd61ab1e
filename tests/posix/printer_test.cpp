// The printer's waits on real FIFOs, commands and signals: a printer that takes nothing is not ready
// after the patience it was given, a slow one is waited for, a command is ended with everything it
// started, bytes left unread are a fault, and a request to end the program cuts every wait short.
#include "platform/posix/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/captured_output.h"
#include "platform/posix/descriptor_wait.h"
#include "platform/posix/termination.h"
#include "tests/support/processes.h"
#include "tests/support/scratch_files.h"

namespace zan::platform::posix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::isRunning;
using testing::membersOfGroupStillRunning;
using testing::readFile;
using testing::ScratchDirectory;

// Short enough for a test, long enough that a working printer never runs into it here.
constexpr auto kPatience = 300ms;
// What proves that a wait was cut short rather than run to its end.
constexpr auto kWellBefore = 5s;

// Waits a generous while for `pid` to end; true when it did.
bool ends(pid_t pid) {
  const auto deadline = Clock::now() + 10s;
  while (isRunning(pid) && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
  return !isRunning(pid);
}

// The process ids a command wrote to `path`, waiting a generous while for them.
std::vector<pid_t> pidsIn(const fs::path& path) {
  const auto deadline = Clock::now() + 10s;
  while (!fs::exists(path) && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
  std::istringstream text(readFile(path));
  std::vector<pid_t> pids;
  for (pid_t pid = 0; text >> pid;) pids.push_back(pid);
  return pids;
}

int threadCount() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// The thread count once it has come down to `wanted`, or after a second: a thread just joined
// leaves /proc/self/task a moment after the join has returned.
int threadCountSettledAt(int wanted) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int count = threadCount();
  while (count != wanted && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    count = threadCount();
  }
  return count;
}

// Unsets LPDEST and PRINTER while it lives.
class QueueVariablesUnset {
 public:
  QueueVariablesUnset() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~QueueVariablesUnset() {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) ::setenv(kNames[i], saved_[i]->c_str(), 1);
    }
  }
  QueueVariablesUnset(const QueueVariablesUnset&) = delete;
  QueueVariablesUnset& operator=(const QueueVariablesUnset&) = delete;

 private:
  static constexpr const char* kNames[] = {"LPDEST", "PRINTER"};
  std::vector<std::optional<std::string>> saved_;
};

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.empty()) << "no scratch directory"; }

  // A FIFO in the test's directory.
  fs::path makeFifo(const std::string& name) {
    const fs::path path = dir / name;
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  OpenedFile openCommand(const std::string& command, DescriptorWait& wait,
                         std::chrono::milliseconds patience = kPatience) {
    return openPrinterAt({PrinterDestination::Kind::Command, command}, wait, patience);
  }
  OpenedFile openPath(const fs::path& path, DescriptorWait& wait,
                      std::chrono::milliseconds patience = kPatience) {
    return openPrinterAt({PrinterDestination::Kind::Path, path.string()}, wait, patience);
  }
  // The spooler, with a query for its default queue that runs `command`; neither LPDEST nor
  // PRINTER may name a queue meanwhile, or the query is not asked.
  OpenedFile openSpoolerAsking(const std::string& command, DescriptorWait& wait,
                               std::chrono::milliseconds patience = kPatience) {
    const fs::path query = dir / "lpstat";
    testing::writeFile(query, "#!/bin/sh\n" + command + "\n");
    fs::permissions(query, fs::perms::owner_all);
    const QueueVariablesUnset unset;
    return openPrinterAt({PrinterDestination::Kind::Spooler, "lp", query.string()}, wait, patience);
  }
  // A command line that makes the command write its process id (and `more`) to the file "pids"
  // before it goes on with `then`.
  std::string tellingPids(const std::string& before, const std::string& more, const std::string& then) const {
    const std::string pids = "'" + (dir / "pids").string() + "'";
    return before + "echo $$ " + more + " > " + pids + ".tmp; mv " + pids + ".tmp " + pids + "; " + then;
  }

  ScratchDirectory scratch{"zan-printer"};
  const fs::path dir = scratch.path();
  PollWait plainWait;
};

// ---- the plain wait ------------------------------------------------------------------------------

TEST(PollWaitTest, TellsReadinessAndTimeEvenWhenSignalsInterruptIt) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  PollWait wait;
  EXPECT_EQ(wait.waitFor(ends[0], POLLIN, 0ms), WaitOutcome::TimedOut);

  // Another signal arriving again and again neither ends the wait early nor stretches it.
  struct sigaction noted {};
  noted.sa_handler = [](int) {};
  sigemptyset(&noted.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &noted, &previous), 0);
  const pthread_t waiter = ::pthread_self();
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    while (!done) {
      ::pthread_kill(waiter, SIGUSR1);
      std::this_thread::sleep_for(10ms);
    }
  });
  const auto started = Clock::now();
  EXPECT_EQ(wait.waitFor(ends[0], POLLIN, 300ms), WaitOutcome::TimedOut);
  const auto waited = Clock::now() - started;
  done = true;
  interrupter.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, kWellBefore);

  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  EXPECT_EQ(wait.waitFor(ends[0], POLLIN, 10s), WaitOutcome::Ready);
  EXPECT_EQ(wait.waitFor(ends[1], POLLOUT, 10s), WaitOutcome::Ready);
  ::close(ends[1]);
  char byte = 0;
  ASSERT_EQ(::read(ends[0], &byte, 1), 1);
  EXPECT_EQ(wait.waitFor(ends[0], POLLIN, 10s), WaitOutcome::Ready);  // the hang-up
  ::close(ends[0]);
}

TEST(PollWaitTest, ARequestToEndEndsThisWaitAndEveryLaterOne) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  const TerminationRequests termination;
  PollWait wait(&termination);
  std::thread requester([] {
    std::this_thread::sleep_for(100ms);
    ::kill(::getpid(), SIGTERM);
  });
  const auto started = Clock::now();
  EXPECT_EQ(wait.waitFor(ends[0], POLLIN, 60s), WaitOutcome::EndRequested);
  EXPECT_LT(Clock::now() - started, kWellBefore);
  requester.join();
  // Even a descriptor that is ready: the program is ending.
  EXPECT_EQ(wait.waitFor(ends[1], POLLOUT, 60s), WaitOutcome::EndRequested);
  EXPECT_EQ(wait.waitFor(ends[0], POLLIN, 0ms), WaitOutcome::EndRequested);
  // The wake descriptor was drained, so the host's own waits do not spin on it.
  pollfd wake{termination.wakeFd(), POLLIN, 0};
  EXPECT_EQ(::poll(&wake, 1, 0), 0);
  ::close(ends[0]);
  ::close(ends[1]);
}

// ---- FIFOs and devices ---------------------------------------------------------------------------

TEST_F(PrinterTest, AFifoIsWaitedForUntilItsReaderComes) {
  const fs::path fifo = makeFifo("lp");
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(100ms);
    std::ifstream in(fifo, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  OpenedFile printer = openPath(fifo, plainWait, 10s);
  ASSERT_EQ(printer.status, FileStatus::Ok);
  ASSERT_EQ(printer.file->write("page\r\n"), FileStatus::Ok);
  ASSERT_EQ(printer.file->finish(), FileStatus::Ok);
  reader.join();
  EXPECT_EQ(received, "page\r\n");
}

TEST_F(PrinterTest, AFifoThatNobodyOpensIsNotReadyAndLeavesNothingBehind) {
  const fs::path fifo = makeFifo("lp");
  const int threadsBefore = threadCount();
  const auto started = Clock::now();
  const OpenedFile printer = openPath(fifo, plainWait);
  EXPECT_EQ(printer.status, FileStatus::DeviceTimeout);
  EXPECT_GE(Clock::now() - started, kPatience);
  EXPECT_EQ(threadCountSettledAt(threadsBefore), threadsBefore);
  // No writer is left on it: a reader that comes now finds the end at once.
  const int late = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(late, 0);
  char byte = 0;
  EXPECT_EQ(::read(late, &byte, 1), 0);
  ::close(late);
}

TEST_F(PrinterTest, AFifoThatTakesNoByteIsNotReadyButASlowOneIsWaitedFor) {
  const fs::path fifo = makeFifo("lp");
  const std::string report(256 * 1024, 'r');
  {
    // A reader that never reads.
    const int idle = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(idle, 0);
    OpenedFile printer = openPath(fifo, plainWait);
    ASSERT_EQ(printer.status, FileStatus::Ok);
    const auto started = Clock::now();
    EXPECT_EQ(printer.file->write(report), FileStatus::DeviceTimeout);
    EXPECT_GE(Clock::now() - started, kPatience);
    EXPECT_NE(printer.file->write("more"), FileStatus::Ok);
    ::close(idle);
  }
  {
    // A reader that takes a little at a time, for far longer than the patience in all.
    const int slow = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(slow, 0);
    std::string received;
    std::atomic<bool> writerDone{false};
    std::thread reader([&] {
      char piece[8192];
      for (;;) {
        std::this_thread::sleep_for(kPatience / 6);
        const ssize_t got = ::read(slow, piece, sizeof piece);
        if (got > 0) received.append(piece, static_cast<size_t>(got));
        if (got == 0 && writerDone) break;
      }
    });
    OpenedFile printer = openPath(fifo, plainWait);
    ASSERT_EQ(printer.status, FileStatus::Ok);
    const auto started = Clock::now();
    EXPECT_EQ(printer.file->write(report), FileStatus::Ok);
    EXPECT_GT(Clock::now() - started, 2 * kPatience);
    EXPECT_EQ(printer.file->finish(), FileStatus::Ok);
    writerDone = true;
    reader.join();
    ::close(slow);
    EXPECT_EQ(received, report);
  }
}

TEST_F(PrinterTest, AFifoThisProgramMayNotReadIsLookedAtForAReaderNowAndThen) {
  // Its open cannot be ended by a reader of the program's own, so it is tried again and again.
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  if (!testing::othersCanReach(dir))
    GTEST_SKIP() << "another user cannot pass through the directories above " << dir;
  constexpr uid_t kNobody = 65534;
  fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);
  const fs::path fifo = makeFifo("lp");
  ASSERT_EQ(::chmod(fifo.c_str(), 0222), 0);
  struct Case {
    bool readerComes;
    FileStatus status;
  };
  for (const Case c : {Case{false, FileStatus::DeviceTimeout}, Case{true, FileStatus::Ok}}) {
    SCOPED_TRACE(c.readerComes ? "a reader comes" : "nobody comes");
    const auto started = Clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::access(fifo.c_str(), R_OK) == 0) ::_exit(100);
      PollWait wait;
      OpenedFile printer = openPrinterAt({PrinterDestination::Kind::Path, fifo.string()}, wait,
                                         c.readerComes ? 10s : kPatience);
      if (printer.file &&
          (printer.file->write("page") != FileStatus::Ok || printer.file->finish() != FileStatus::Ok)) {
        ::_exit(101);
      }
      ::_exit(static_cast<int>(printer.status));
    }
    int reader = -1;
    if (c.readerComes) {
      std::this_thread::sleep_for(100ms);
      reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The printer has gone: what it wrote waits in the FIFO.
    char bytes[16] = {};
    const ssize_t got = reader >= 0 ? ::read(reader, bytes, sizeof bytes) : 0;
    const std::string received(bytes, static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (reader >= 0) ::close(reader);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.status));
    EXPECT_EQ(received, c.readerComes ? "page" : "");
    if (!c.readerComes) {
      EXPECT_GE(Clock::now() - started, kPatience);
    }
  }
}

// ---- commands ------------------------------------------------------------------------------------

TEST_F(PrinterTest, ACommandThatIsNotReadyIsEndedWithEverythingItStarted) {
  struct Case {
    const char* what;
    std::string command;
    size_t bytes;
    FileStatus atWrite;  // then finish
    FileStatus atFinish;
  };
  const std::vector<Case> cases = {
      {"never reads", tellingPids("", "", "exec sleep 10000"), 1 << 20, FileStatus::DeviceTimeout,
       FileStatus::DeviceIoError},
      {"reads all and never exits", tellingPids("", "", "cat > /dev/null; exec sleep 10000"), 1000,
       FileStatus::Ok, FileStatus::DeviceTimeout},
      // Only the kill ends these: the hang-up is ignored by the command and what it started.
      {"ignores the hang-up", tellingPids("trap '' HUP; sleep 10000 & ", "$!", "cat > /dev/null; wait"), 1000,
       FileStatus::Ok, FileStatus::DeviceTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "pids");
    OpenedFile printer = openCommand(c.command, plainWait);
    ASSERT_EQ(printer.status, FileStatus::Ok);
    const std::vector<pid_t> pids = pidsIn(dir / "pids");
    ASSERT_FALSE(pids.empty());
    EXPECT_EQ(::getpgid(pids[0]), pids[0]) << "the command leads a group of its own";
    const auto started = Clock::now();
    EXPECT_EQ(printer.file->write(std::string(c.bytes, 'x')), c.atWrite);
    EXPECT_EQ(printer.file->finish(), c.atFinish);
    EXPECT_GE(Clock::now() - started, kPatience);
    EXPECT_LT(Clock::now() - started, kWellBefore);
    for (const pid_t pid : pids) EXPECT_TRUE(ends(pid)) << pid << " still runs";
    EXPECT_EQ(membersOfGroupStillRunning(pids[0]), std::vector<pid_t>{});
  }
}

TEST_F(PrinterTest, ASpoolerThatDoesNotTellItsQueueIsNotReadyAndIsEnded) {
  // Silent, or saying a queue and then staying: either way the answer never ends.
  for (const char* then : {"exec sleep 10000", "echo 'system default destination: q'; exec sleep 10000"}) {
    SCOPED_TRACE(then);
    fs::remove(dir / "pids");
    const auto started = Clock::now();
    EXPECT_EQ(openSpoolerAsking(tellingPids("", "", then), plainWait).status, FileStatus::DeviceTimeout);
    EXPECT_GE(Clock::now() - started, kPatience);
    EXPECT_LT(Clock::now() - started, kWellBefore);
    const std::vector<pid_t> pids = pidsIn(dir / "pids");
    ASSERT_FALSE(pids.empty());
    EXPECT_TRUE(ends(pids[0])) << pids[0] << " still runs";
  }
}

TEST_F(PrinterTest, AnUnfinishedCommandIsEndedWhenThePrinterGoes) {
  OpenedFile printer = openCommand(tellingPids("trap '' HUP; ", "", "exec sleep 10000"), plainWait);
  ASSERT_EQ(printer.status, FileStatus::Ok);
  const std::vector<pid_t> pids = pidsIn(dir / "pids");
  ASSERT_EQ(pids.size(), 1u);
  ASSERT_EQ(printer.file->write("half a report"), FileStatus::Ok);
  printer.file.reset();
  EXPECT_FALSE(isRunning(pids[0]));
}

TEST_F(PrinterTest, ACommandThatExitsLeavingBytesUnreadFailsEveryTime) {
  // Whether the command is gone before the write or only after it, and whatever it exits with.
  struct Case {
    std::string command;
    FileStatus verdict;
  };
  const std::vector<Case> cases = {
      {"true", FileStatus::DeviceFault},
      {"head -c 3 > /dev/null", FileStatus::DeviceFault},
      {"exit 5", FileStatus::DeviceFault},
      {"zan-no-such-printer-command 2> /dev/null", FileStatus::DeviceUnavailable},
  };
  const std::string report = "Northland\r\n" + std::string(1500, '=') + "\r\n";
  for (const Case& c : cases) {
    for (int run = 0; run < 20; ++run) {
      SCOPED_TRACE(c.command + ", run " + std::to_string(run));
      OpenedFile printer = openCommand(c.command, plainWait, 10s);
      ASSERT_EQ(printer.status, FileStatus::Ok);
      if (run % 2 == 1) std::this_thread::sleep_for(5ms);  // gone before the write, most likely
      FileStatus first = printer.file->write(report);
      const FileStatus finished = printer.file->finish();
      if (first == FileStatus::Ok) first = finished;
      ASSERT_EQ(first, c.verdict);
    }
  }
  // A command that takes everything succeeds as often.
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("cat, run " + std::to_string(run));
    const fs::path paper = dir / "paper";
    OpenedFile printer = openCommand("cat > '" + paper.string() + "'", plainWait, 10s);
    ASSERT_EQ(printer.status, FileStatus::Ok);
    ASSERT_EQ(printer.file->write(report), FileStatus::Ok);
    ASSERT_EQ(printer.file->finish(), FileStatus::Ok);
    ASSERT_EQ(readFile(paper), report);
  }
}

TEST_F(PrinterTest, ACommandStillTakingItsInputAtTheEndIsWaitedFor) {
  // A piece every sixth of the patience, far longer than the patience in all.
  const fs::path paper = dir / "paper";
  const std::string command = "while :; do n=$(dd bs=4096 count=1 status=none | tee -a '" + paper.string() +
                              "' | wc -c); [ \"$n\" -eq 0 ] && exit 0; sleep 0.05; done";
  const std::string report(40 * 1024, 'p');
  OpenedFile printer = openCommand(command, plainWait);
  ASSERT_EQ(printer.status, FileStatus::Ok);
  ASSERT_EQ(printer.file->write(report), FileStatus::Ok);
  EXPECT_EQ(printer.file->finish(), FileStatus::Ok);
  EXPECT_EQ(readFile(paper), report);
}

// ---- a request to end the program ----------------------------------------------------------------

TEST_F(PrinterTest, ARequestToEndCutsEveryWaitShortAndEndsTheCommand) {
  struct Case {
    const char* what;
    bool command;
    std::function<FileStatus(DescriptorWait&)> print;
  };
  const fs::path fifo = makeFifo("lp");
  const std::string huge(1 << 20, 'x');
  // Printing with the real patience: only the request can end these waits in time.
  const std::vector<Case> cases = {
      {"a FIFO nobody opens", false,
       [&](DescriptorWait& wait) { return openPath(fifo, wait, kPrinterPatience).status; }},
      {"a FIFO nobody reads", false,
       [&](DescriptorWait& wait) {
         const int idle = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
         OpenedFile printer = openPath(fifo, wait, kPrinterPatience);
         const FileStatus status = printer.file ? printer.file->write(huge) : printer.status;
         if (printer.file) {
           EXPECT_NE(printer.file->finish(), FileStatus::Ok);
         }
         ::close(idle);
         return status;
       }},
      {"a command that never reads", true,
       [&](DescriptorWait& wait) {
         OpenedFile printer = openCommand(tellingPids("", "", "exec sleep 10000"), wait, kPrinterPatience);
         const FileStatus status = printer.file ? printer.file->write(huge) : printer.status;
         if (printer.file) {
           EXPECT_NE(printer.file->finish(), FileStatus::Ok);
         }
         return status;
       }},
      {"a spooler that does not tell its queue", true,
       [&](DescriptorWait& wait) {
         return openSpoolerAsking(tellingPids("", "", "exec sleep 10000"), wait, kPrinterPatience).status;
       }},
      {"a command that never exits", true,
       [&](DescriptorWait& wait) {
         OpenedFile printer =
             openCommand(tellingPids("", "", "cat > /dev/null; exec sleep 10000"), wait, kPrinterPatience);
         if (!printer.file) return printer.status;
         EXPECT_EQ(printer.file->write("a report"), FileStatus::Ok);
         return printer.file->finish();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "pids");
    const TerminationRequests termination;
    PollWait wait(&termination);
    std::thread requester([] {
      std::this_thread::sleep_for(200ms);
      ::kill(::getpid(), SIGTERM);
    });
    const auto started = Clock::now();
    EXPECT_EQ(c.print(wait), FileStatus::Interrupted);
    EXPECT_LT(Clock::now() - started, kWellBefore);
    requester.join();
    if (c.command) {
      const std::vector<pid_t> pids = pidsIn(dir / "pids");
      ASSERT_FALSE(pids.empty());
      for (const pid_t pid : pids) EXPECT_FALSE(isRunning(pid)) << pid << " still runs";
    }
  }
}

// ---- what a command says ------------------------------------------------------------------------

// The plain wait, keeping what the printer's commands said instead of writing it out.
class RecordingWait final : public DescriptorWait {
 public:
  WaitOutcome waitFor(int fd, short events, std::chrono::milliseconds timeout) override {
    return plain_.waitFor(fd, events, timeout);
  }
  void printerSaid(std::string_view said, bool failed) override {
    told.push_back({std::string(said), failed});
  }

  struct Told {
    std::string said;
    bool failed = false;
    friend bool operator==(const Told&, const Told&) = default;
  };
  std::vector<Told> told;

 private:
  PollWait plain_;
};

// Both its outputs are caught and handed to the host once it has ended, with the verdict; a
// command that says far more than is kept is not held up by it.
TEST_F(PrinterTest, ACommandsWordsGoToTheHostWithTheVerdictAndOnlyTheFirstOnesAreKept) {
  const struct {
    const char* what;
    std::string command;
    FileStatus status;
    RecordingWait::Told told;
  } cases[] = {
      {"a print that succeeds",
       "cat > /dev/null; echo request id is q-1; echo warning >&2",
       FileStatus::Ok,
       {"request id is q-1\nwarning\n", false}},
      {"a print that fails",
       "cat > /dev/null; echo 'lp: no queue' >&2; exit 1",
       FileStatus::DeviceFault,
       {"lp: no queue\n", true}},
      {"a command that is not there",
       "no-such-printer-command-here",
       FileStatus::DeviceUnavailable,
       {"sh: 1: no-such-printer-command-here: not found\n", true}},
      {"a command that talks before it reads",
       "head -c 200000 /dev/zero | tr '\\0' x; cat > /dev/null",
       FileStatus::Ok,
       {std::string(kKeptPrinterOutput, 'x'), false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingWait wait;
    OpenedFile printer = openCommand(c.command, wait);
    ASSERT_EQ(printer.status, FileStatus::Ok);
    // A command that has already ended when the report comes gives its verdict at the write.
    const FileStatus written = printer.file->write("the report\r\n");
    EXPECT_EQ(written == FileStatus::Ok ? printer.file->finish() : written, c.status);
    EXPECT_EQ(wait.told, std::vector<RecordingWait::Told>{c.told});
  }
}

TEST_F(PrinterTest, ASpoolerWithoutAQueueTellsWhyAndKeepsItsWordsOffTheScreen) {
  RecordingWait wait;
  EXPECT_EQ(openSpoolerAsking("echo no system default destination; echo 'lpstat: hm' >&2", wait).status,
            FileStatus::DeviceUnavailable);
  EXPECT_EQ(wait.told,
            (std::vector<RecordingWait::Told>{{"no system default destination\nlpstat: hm\n", true}}));
}

TEST(PrinterWordsTest, AFailedPrintsWordsAreOneLineWithoutControlCharacters) {
  const struct {
    std::string said;
    std::string line;
  } cases[] = {
      {"lp: Error - no default destination available.\n", "lp: Error - no default destination available."},
      {"  first\r\n\r\n\tsecond  line \n", "first; second  line"},
      {"\x1b[31mred\x1b[0m and \x1b(Bplain\x07\n", "red and plain"},
      {"cut at the end\x1b[", "cut at the end"},
      {"a title\x1b]0;zan\x07 set, \x1b]2;x\x1b\\twice\n", "a title set, twice"},
      {"\n \n", ""},
      {"", ""},
      {"sch\xc3\xb6n\n", "sch\xc3\xb6n"},
  };
  for (const auto& c : cases) EXPECT_EQ(oneLine(c.said), c.line) << c.said;
  EXPECT_EQ(printerFailureLine("lp: gone\n"), "zan: the printer said: lp: gone\n");
  EXPECT_EQ(printerFailureLine(" \n"), "");
}

}  // namespace
}  // namespace zan::platform::posix
