// zan-headless against real faults: a disk that fills up, report files and directories that may
// not be written or do not exist, printers that go away, an interpreter that is a directory, and
// termination signals while a print waits and around saves. The signals that every host meets
// alike are in faults_hosts_test.cpp.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/fault_support.h"
#include "tests/e2e/headless_run.h"
#include "tests/support/northland.h"
#include "tests/support/scratch_files.h"

extern char** environ;

namespace zan::testing {
namespace {

namespace fs = std::filesystem;
using faults::FullFifo;
using faults::Launch;
using faults::Program;
using faults::reportsRunTimeError;

const std::string kFigures(kNorthlandFigureAnswers);
constexpr const char* kMenu = " (P)rint a Copy to Printer       (W)rite to File       (Q)uit ";
using faults::kEarlierReport;

std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("ZAN_HEADLESS");
    ASSERT_NE(program, nullptr) << "ZAN_HEADLESS names zan-headless";
    headless_ = program;
    dir_ = scratch_.path();
    ASSERT_FALSE(dir_.empty());
    out_ = dir_ / "out";
    work_ = dir_ / "work";
    fs::create_directory(out_);
    fs::create_directory(work_);
  }
  void TearDown() override {
    for (const auto& mount : mounts_) ::umount2(mount.c_str(), MNT_DETACH);
    for (const auto& path : immutables_) setImmutable(path, false);
    for (const auto& path : appendOnly_) setInodeFlag(path, FS_APPEND_FL, false);
  }

  // zan-headless playing `script` in `work_` (or `directory`), snapshots in `out_`.
  Launch headless(const std::string& script, const std::vector<std::string>& environment = {},
                  const fs::path& directory = {}) {
    writeFile(out_ / "keys.txt", script);
    Launch launch;
    launch.argv = {headless_, "--keys", (out_ / "keys.txt").string(), "--out", out_.string()};
    launch.environment = environmentWith(environment);
    launch.workingDirectory = (directory.empty() ? work_ : directory).string();
    launch.outputPath = (out_ / "stdout.txt").string();
    launch.errorPath = (out_ / "stderr.txt").string();
    return launch;
  }

  // The same, held at its system calls.
  Launch held(const std::string& script) {
    Launch launch = headless(script);
    launch.heldAtSystemCalls = true;
    return launch;
  }

  // Runs it to its end; its status, -1 when it hung.
  int runToEnd(const Launch& launch) {
    Program program(launch);
    return program.waitFor().value_or(-1);
  }

  // Mounts a file system of its own on `directory` for the rest of the test; the reason it was
  // refused, or nothing.
  std::string mount(const fs::path& directory, const char* source, unsigned long flags,
                    const char* options = nullptr) {
    const char* type = flags & MS_BIND ? nullptr : source;
    if (::mount(source, directory.c_str(), type, flags, options) != 0) return std::strerror(errno);
    mounts_.push_back(directory);
    return {};
  }
  // Makes `path` immutable for the rest of the test; false where that cannot be done.
  bool makeImmutable(const fs::path& path) {
    if (!setImmutable(path, true)) return false;
    immutables_.push_back(path);
    return true;
  }
  // Makes `path` append-only for the rest of the test; false where that cannot be done.
  bool makeAppendOnly(const fs::path& path) {
    if (!setInodeFlag(path, FS_APPEND_FL, true)) return false;
    appendOnly_.push_back(path);
    return true;
  }

  std::string standardOutput() const { return readFile(out_ / "stdout.txt"); }
  std::string standardError() const { return readFile(out_ / "stderr.txt"); }
  HeadlessRun snapshots() const { return {0, {}, {}, out_.string()}; }

  std::string headless_;
  ScratchDirectory scratch_{"zan-faults"};
  fs::path dir_;
  fs::path out_;
  fs::path work_;
  std::vector<fs::path> mounts_;
  std::vector<fs::path> immutables_;
  std::vector<fs::path> appendOnly_;
};

// ---- saving --------------------------------------------------------------------------------------

// A way to make a save fail: prepares the directory the run works in (holding NORTHLAN.ZAN from
// an earlier save) and the limit it runs under, or says why that cannot be done here.
struct SaveFault {
  std::string what;
  std::function<std::string(const fs::path& directory, Launch& launch)> prepare;
  std::string message;
};

TEST_F(FaultsTest, AFailingSaveReportsItsErrorAndLeavesTheEarlierReportAlone) {
  const std::vector<SaveFault> cases = {
      {"the disk fills up",
       [this](const fs::path& directory, Launch&) {
         if (const std::string refused = mount(directory, "tmpfs", 0, "size=64k"); !refused.empty())
           return "cannot mount a small file system: " + refused;
         writeFile(directory / "NORTHLAN.ZAN", kEarlierReport);
         // Everything else the disk holds goes to a filler, so the report finds no room.
         std::ofstream filler(directory / "FILLER", std::ios::binary);
         const std::string block(4096, 'f');
         while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
         }
         return std::string();
       },
       "Disk full"},
      {"the file size limit is reached in the middle of the report",
       [](const fs::path& directory, Launch& launch) {
         writeFile(directory / "NORTHLAN.ZAN", kEarlierReport);
         // The first 512-byte piece fits; the second is cut short.
         launch.fileSizeLimitBytes = 600;
         return std::string();
       },
       "Disk full"},
      {"the report file is immutable",
       [this](const fs::path& directory, Launch&) {
         writeFile(directory / "NORTHLAN.ZAN", kEarlierReport);
         if (!makeImmutable(directory / "NORTHLAN.ZAN"))
           return std::string("this file system cannot make a file immutable");
         return std::string();
       },
       "Path/File access error"},
      {"the directory only takes appends, so nothing in it could be renamed or removed",
       [this](const fs::path& directory, Launch&) {
         writeFile(directory / "NORTHLAN.ZAN", kEarlierReport);
         if (!makeAppendOnly(directory))
           return std::string("this file system cannot make a directory append-only");
         return std::string();
       },
       "Path/File access error"},
      {"the directory is a read-only mount",
       [this](const fs::path& directory, Launch&) {
         writeFile(directory / "NORTHLAN.ZAN", kEarlierReport);
         if (const std::string refused = mount(directory, directory.c_str(), MS_BIND); !refused.empty())
           return "cannot bind-mount: " + refused;
         if (::mount(nullptr, directory.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
           return "cannot make the mount read-only: " + std::string(std::strerror(errno));
         return std::string();
       },
       "Path/File access error"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const SaveFault& fault = cases[i];
    SCOPED_TRACE(fault.what);
    const fs::path directory = dir_ / ("case" + std::to_string(i));
    fs::create_directory(directory);
    Launch launch =
        headless(std::string("xNorthland{Enter}") + kFigures + "W{Enter}{Shift}Q{Enter}", {}, directory);
    if (const std::string cannot = fault.prepare(directory, launch); !cannot.empty()) {
      std::cout << "[ SKIPPED  ] " << fault.what << ": " << cannot << "\n";
      continue;
    }
    EXPECT_EQ(runToEnd(launch), 1) << standardError();
    EXPECT_TRUE(reportsRunTimeError(standardOutput(), fault.message));
    EXPECT_EQ(readFile(directory / "NORTHLAN.ZAN"), kEarlierReport);
    EXPECT_EQ(faults::temporaryFiles(directory), std::vector<std::string>{});
    // The program ended at the failure, on the results screen: no confirmation was shown. (Under
    // the size limit the final snapshot is too big to be written.)
    if (!launch.fileSizeLimitBytes) {
      const Snapshot final = snapshots().snapshot("final");
      EXPECT_EQ(final.text(1, 36, 9), "Northland");
      EXPECT_EQ(final.rows[14].find("File Saved as"), std::string::npos);
    }
  }
}

TEST_F(FaultsTest, AReportIsSavedInADirectoryDeeperThanAnyPathCanName) {
  const DeepDirectory deep(work_);
  ASSERT_TRUE(deep.ready());
  writeFile("NORTHLAN.ZAN", kEarlierReport);
  Launch launch = headless(std::string("xNorthland{Enter}") + kFigures + "W{Enter}{Shift}Q{Enter}");
  launch.workingDirectory.clear();  // the test's own, the deep one
  EXPECT_EQ(runToEnd(launch), 0) << standardOutput() << standardError();
  EXPECT_EQ(readFile("NORTHLAN.ZAN"), northlandReport());
  EXPECT_EQ(entries("."), std::vector<std::string>{"NORTHLAN.ZAN"});
}

TEST_F(FaultsTest, ANameThatReachesNoDirectoryIsPathNotFound) {
  // "Ab/Cdefg.ZAN" in a directory "AB" that does not exist, the same with the other separator, and
  // names on other drives ("D:Northl.ZAN", "z:Legion.ZAN").
  for (const std::string empire : {"Ab/Cdefghij", "Ab\\Cdefghij", "D:Northland", "z:Legion"}) {
    SCOPED_TRACE(empire);
    EXPECT_EQ(runToEnd(headless("x" + empire + "{Enter}" + kFigures + "W{Enter}{Shift}Q{Enter}")), 1);
    EXPECT_TRUE(reportsRunTimeError(standardOutput(), "Path not found"));
    // Nothing was made: no directory, no file, no temporary file.
    EXPECT_EQ(entries(work_), std::vector<std::string>{});
  }
}

// ---- printing ------------------------------------------------------------------------------------

TEST_F(FaultsTest, APrinterCommandThatStopsReadingEndsWithItsVerdict) {
  struct Case {
    std::string command;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"|head -c 100 > got.txt; exit 1", "Device fault"},
      {"|head -c 100 > got.txt; kill -KILL $$", "Device fault"},
      {"|head -c 100 > got.txt; exit 127", "Device unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    fs::remove(work_ / "got.txt");
    const int status = runToEnd(headless(std::string("xNorthland{Enter}") + kFigures + "P{Enter}Q{Enter}",
                                         {"ZAN_PRINTER=" + c.command}));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(reportsRunTimeError(standardOutput(), c.message));
    // What the command took before it went is the report's beginning.
    EXPECT_EQ(readFile(work_ / "got.txt"), northlandReport().substr(0, 100));
  }
}

TEST_F(FaultsTest, APrinterFileBeyondTheFileSizeLimitIsDiskFull) {
  const fs::path paper = dir_ / "paper";
  Launch launch = headless(std::string("xNorthland{Enter}") + kFigures + "P{Enter}Q{Enter}",
                           {"ZAN_PRINTER=" + paper.string()});
  launch.fileSizeLimitBytes = 600;
  EXPECT_EQ(runToEnd(launch), 1) << standardError();
  EXPECT_TRUE(reportsRunTimeError(standardOutput(), "Disk full"));
  // What the printer took up to the limit stays there.
  EXPECT_EQ(readFile(paper), northlandReport().substr(0, 600));
}

TEST_F(FaultsTest, AFifoPrinterWhoseReaderGoesWhilePrintingIsADeviceIoError) {
  FullFifo fifo(dir_ / "printer");
  ASSERT_TRUE(fifo.ready());
  Program run(headless(std::string("xNorthland{Enter}") + kFigures + "P{Enter}Q{Enter}",
                       {"ZAN_PRINTER=" + (dir_ / "printer").string()}));
  ASSERT_TRUE(run.awaitBlockedInPipeWrite()) << "zan-headless never waited for the printer";
  fifo.close();
  EXPECT_EQ(run.waitFor(), 1);
  EXPECT_TRUE(reportsRunTimeError(standardOutput(), "Device I/O error"));
}

TEST_F(FaultsTest, APrinterPathInADirectoryThatIsGoneIsUnavailable) {
  const fs::path gone = dir_ / "spool";
  fs::create_directory(gone);
  fs::remove(gone);
  EXPECT_EQ(runToEnd(headless(std::string("xNorthland{Enter}") + kFigures + "P{Enter}Q{Enter}",
                              {"ZAN_PRINTER=" + (gone / "lp0").string()})),
            1);
  EXPECT_TRUE(reportsRunTimeError(standardOutput(), "Device unavailable"));
  EXPECT_FALSE(fs::exists(gone));
}

// The printer's real patience of 30 seconds, so only these two wait it out.
TEST_F(FaultsTest, AFifoPrinterThatNobodyReadsIsADeviceTimeout) {
  const fs::path printer = dir_ / "printer";
  ASSERT_EQ(::mkfifo(printer.c_str(), 0644), 0);
  const auto started = faults::Clock::now();
  EXPECT_EQ(runToEnd(headless(std::string("xNorthland{Enter}") + kFigures + "P{Enter}Q{Enter}",
                              {"ZAN_PRINTER=" + printer.string()})),
            1);
  EXPECT_GE(faults::Clock::now() - started, std::chrono::seconds(30));
  EXPECT_TRUE(reportsRunTimeError(standardOutput(), "Device timeout"));
}

TEST_F(FaultsTest, APrinterCommandThatNeverExitsIsADeviceTimeoutAndIsEndedWithItsChildren) {
  // It takes the whole report, then waits for ever in a child of its own and in its last command.
  const std::string command =
      "|echo $$ > \"$ZAN_TEST_DIR/pid\"; sleep 10000 & cat > /dev/null; exec sleep 10000";
  const auto started = faults::Clock::now();
  EXPECT_EQ(runToEnd(headless(std::string("xNorthland{Enter}") + kFigures + "P{Enter}Q{Enter}",
                              {"ZAN_PRINTER=" + command, "ZAN_TEST_DIR=" + dir_.string()})),
            1);
  // Thirty seconds after it took the report's last byte, not thirty more on top.
  EXPECT_GE(faults::Clock::now() - started, std::chrono::seconds(30));
  EXPECT_LT(faults::Clock::now() - started, std::chrono::seconds(50));
  EXPECT_TRUE(reportsRunTimeError(standardOutput(), "Device timeout"));
  const pid_t group = std::atoi(readFile(dir_ / "pid").c_str());
  ASSERT_GT(group, 0);
  EXPECT_EQ(faults::membersOfGroupStillRunning(group), std::vector<pid_t>{});
}

TEST_F(FaultsTest, APrinterCommandThatLeavesPartOfTheReportUnreadIsADeviceFaultEveryTime) {
  const std::string script = std::string("xNorthland{Enter}") + kFigures + "P{Enter}Q{Enter}";
  // Whether it is gone before the report is written or only after: it never took it.
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("|true, run " + std::to_string(run));
    EXPECT_EQ(runToEnd(headless(script, {"ZAN_PRINTER=|true"})), 1);
    ASSERT_TRUE(reportsRunTimeError(standardOutput(), "Device fault"));
  }
  // One that takes everything succeeds as reliably.
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("|cat, run " + std::to_string(run));
    fs::remove(work_ / "paper");
    EXPECT_EQ(runToEnd(headless(script, {"ZAN_PRINTER=|cat > paper"})), 0);
    EXPECT_EQ(standardOutput(), "");
    ASSERT_EQ(readFile(work_ / "paper"), northlandReport());
  }
}

// ---- the interpreter -----------------------------------------------------------------------------

TEST_F(FaultsTest, AnInterpreterThatCannotBeRunIsAnIllegalFunctionCall) {
  const fs::path notExecutable = dir_ / "interpreter.txt";
  writeFile(notExecutable, "#!/bin/sh\necho never\n");
  ::chmod(notExecutable.c_str(), 0644);
  for (const std::string& comspec : {dir_.string(), std::string("/"), notExecutable.string()}) {
    SCOPED_TRACE(comspec);
    EXPECT_EQ(runToEnd(headless(std::string("xNorthland{Enter}") + kFigures + "D{Enter}Q{Enter}",
                                {"COMSPEC=" + comspec})),
              1);
    EXPECT_TRUE(reportsRunTimeError(standardOutput(), "Illegal function call"));
  }
}

// ---- termination signals -------------------------------------------------------------------------

struct Signal {
  int number;
  const char* name;
};
const std::vector<Signal> kTerminationSignals = {
    {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

TEST_F(FaultsTest, ASignalWhileThePrintWaitsEndsItAndTheProgramWithinASecond) {
  struct Case {
    const char* what;
    std::string printer;
    bool command;
  };
  const fs::path fifo = dir_ / "printer";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::vector<Case> cases = {
      {"a FIFO that nobody opens", fifo.string(), false},
      {"a command that never exits",
       "|echo $$ > \"$ZAN_TEST_DIR/pid.tmp\"; mv \"$ZAN_TEST_DIR/pid.tmp\" \"$ZAN_TEST_DIR/pid\"; "
       "cat > /dev/null; exec sleep 10000",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "pid");
    Program run(headless(std::string("xNorthland{Enter}") + kFigures + "P{Enter}W{Enter}{Shift}Q{Enter}",
                         {"ZAN_PRINTER=" + c.printer, "ZAN_TEST_DIR=" + dir_.string()}));
    ASSERT_TRUE(run.awaitTerminationHandlers());
    // The print is under way: the command has started, or the FIFO's open waits for a reader.
    const auto deadline = faults::Clock::now() + faults::kPatience;
    const auto waiting = [&] {
      if (c.command) return fs::exists(dir_ / "pid");
      std::error_code error;
      for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(run.pid()) + "/task", error)) {
        if (readFile(task.path() / "wchan").find("wait_for_partner") != std::string::npos) return true;
      }
      return false;
    };
    while (!waiting() && faults::Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(waiting()) << "the print never started";
    const auto signalled = faults::Clock::now();
    run.signal(SIGTERM);
    // 0, not the printer's timeout (1): the signal did not wait for the print.
    EXPECT_EQ(run.waitFor(), 0) << standardError();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(faults::Clock::now() - signalled);
    std::cout << "[          ] " << c.what << ": the program ended " << took.count() << " ms after SIGTERM\n";
    EXPECT_EQ(standardOutput(), "");
    EXPECT_EQ(entries(work_), std::vector<std::string>{});
    if (c.command) {
      const pid_t group = std::atoi(readFile(dir_ / "pid").c_str());
      ASSERT_GT(group, 0);
      EXPECT_EQ(faults::membersOfGroupStillRunning(group), std::vector<pid_t>{});
    }
  }
}

TEST_F(FaultsTest, ChildrenGetTheSignalsAsAnyProgramDoes) {
  // What the interpreter and the printer command start (cat here) neither blocks nor ignores them.
  const fs::path interpreter = dir_ / "interpreter.sh";
  writeFile(interpreter, "#!/bin/sh\ncat /proc/self/status > \"$ZAN_TEST_DIR/interpreter-status\"\n");
  ::chmod(interpreter.c_str(), 0755);
  const int status =
      runToEnd(headless(std::string("xNorthland{Enter}") + kFigures + "D{Enter}P{Enter}Q{Enter}",
                        {"COMSPEC=" + interpreter.string(), "ZAN_TEST_DIR=" + dir_.string(),
                         "ZAN_PRINTER=|cat /proc/self/status > printer-status; cat > /dev/null"}));
  ASSERT_EQ(status, 0) << standardOutput() << standardError();
  const uint64_t signals = (uint64_t{1} << (SIGTERM - 1)) | (uint64_t{1} << (SIGHUP - 1)) |
                           (uint64_t{1} << (SIGINT - 1)) | (uint64_t{1} << (SIGPIPE - 1)) |
                           (uint64_t{1} << (SIGXFSZ - 1));
  for (const fs::path& copy : {dir_ / "interpreter-status", work_ / "printer-status"}) {
    SCOPED_TRACE(copy.filename().string());
    const std::string text = readFile(copy);
    ASSERT_NE(text.find("SigIgn:"), std::string::npos) << "no status was copied";
    const faults::Dispositions dispositions = faults::readDispositions(text);
    EXPECT_EQ(dispositions.blocked & signals, 0u);
    EXPECT_EQ(dispositions.ignored & signals, 0u);
  }
}

// Far more system calls than a run of these scripts makes; reaching it means a run that never ends.
constexpr int kCallsAtMost = 10000;

// Each run saves three times.
const std::string kThreeSaves =
    std::string("xNorthland{Enter}") + kFigures + "W{Enter}{Shift}W{Enter}{Shift}W{Enter}{Shift}Q{Enter}";

TEST_F(FaultsTest, SignalsAroundSavesNeverLeaveATemporaryFileOrADamagedReport) {
  // Each run is held and gets a signal after one of its system calls: run k after the k-th call
  // once its termination handlers are in place, until a run ends before that call. So a signal
  // arrives at every step of every save and at every step between them.
  int earlier = 0;
  int duringSave = 0;
  int later = 0;
  for (int calls = 0;; ++calls) {
    ASSERT_LT(calls, kCallsAtMost) << "the run never ends";
    const Signal& signal = kTerminationSignals[static_cast<size_t>(calls) % kTerminationSignals.size()];
    SCOPED_TRACE(std::string(signal.name) + " after call " + std::to_string(calls));
    writeFile(work_ / "NORTHLAN.ZAN", kEarlierReport);
    fs::remove(out_ / "final.txt");
    Program run(held(kThreeSaves));
    ASSERT_TRUE(run.stepToTerminationHandlers()) << "it ended first, status " << run.waitFor().value_or(-1);
    const bool struck = run.stepCalls(calls);
    if (struck) run.signal(signal.number);
    ASSERT_EQ(run.waitFor(), 0) << standardError();
    ASSERT_EQ(standardOutput(), "");
    ASSERT_EQ(faults::temporaryFiles(work_), std::vector<std::string>{});
    const std::string report = readFile(work_ / "NORTHLAN.ZAN");
    if (!struck) {
      // It ran to its end: after every call before, a signal has come.
      ASSERT_EQ(report, northlandReport());
      break;
    }
    ASSERT_TRUE(report == kEarlierReport || report == northlandReport()) << report;
    // Ending at a confirmation means the request came while that save ran: it was completed.
    const bool atConfirmation = readFile(out_ / "final.txt").find("File Saved as") != std::string::npos;
    if (atConfirmation) {
      ASSERT_EQ(report, northlandReport());
    }
    (report == kEarlierReport ? earlier : atConfirmation ? duringSave : later) += 1;
  }
  std::cout << "[          ] of " << earlier + duringSave + later << " signalled runs, " << earlier
            << " ended before the first save, " << duringSave << " at a confirmation, " << later
            << " later\n";
  // Signals came before the first save and while saves ran.
  EXPECT_GT(earlier, 0);
  EXPECT_GT(duringSave, 0);
}

TEST_F(FaultsTest, AKillAtAnyMomentOfASaveLeavesTheEarlierReportOrTheWholeNewOne) {
  // Each run is held and killed after one of its system calls: run k after the k-th call once its
  // termination handlers are in place, until a run ends before that call. So every step of every
  // save is killed once. The new report has no name until it is complete and synced, and is then
  // named only for the rename over the report: only a kill after the link that names it or after
  // the close of its descriptor, the one call before the rename, leaves it behind.
  constexpr int kSaves = 3;
  constexpr int kNamedCallsPerSave = 2;
  const int unnamed = ::open(work_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (unnamed < 0) GTEST_SKIP() << "this file system makes no unnamed files: " << std::strerror(errno);
  ::close(unnamed);
  int keptEarlier = 0;
  int hadNew = 0;
  int leftBehind = 0;
  for (int calls = 0;; ++calls) {
    ASSERT_LT(calls, kCallsAtMost) << "the run never ends";
    SCOPED_TRACE("killed after call " + std::to_string(calls));
    writeFile(work_ / "NORTHLAN.ZAN", kEarlierReport);
    Program run(held(kThreeSaves));
    ASSERT_TRUE(run.stepToTerminationHandlers()) << "it ended first, status " << run.waitFor().value_or(-1);
    const bool struck = run.stepCalls(calls);
    if (struck) run.signal(SIGKILL);
    ASSERT_EQ(run.waitFor(), struck ? 128 + SIGKILL : 0) << standardError();
    const std::string report = readFile(work_ / "NORTHLAN.ZAN");
    ASSERT_TRUE(report == kEarlierReport || report == northlandReport()) << report;
    for (const std::string& name : faults::temporaryFiles(work_)) {
      EXPECT_EQ(readFile(work_ / name), northlandReport())
          << "a temporary file holds less than the whole report";
      fs::remove(work_ / name);
      ++leftBehind;
    }
    if (!struck) {
      // It ran to its end: it has been killed after every call before.
      ASSERT_EQ(report, northlandReport());
      break;
    }
    (report == kEarlierReport ? keptEarlier : hadNew) += 1;
  }
  std::cout << "[          ] of " << keptEarlier + hadNew << " killed runs, " << keptEarlier
            << " left the earlier report and " << hadNew << " the new one; they left " << leftBehind
            << " temporary files\n";
  // Kills came before the first save was in place and after.
  EXPECT_GT(keptEarlier, 0);
  EXPECT_GT(hadNew, 0);
  EXPECT_LE(leftBehind, kSaves * kNamedCallsPerSave);
}

// ---- what killed saves leave ----------------------------------------------------------------------

const std::string kOneSave = std::string("xNorthland{Enter}") + kFigures + "W{Enter}{Shift}Q{Enter}";

// Whether a held save's new file, which has the name `file`, is far enough along.
using NewFileReached = std::function<bool(const fs::path& file)>;
const NewFileReached kOnceNamed = [](const fs::path&) { return true; };
const NewFileReached kPartWritten = [](const fs::path& file) {
  std::error_code error;
  return fs::file_size(file, error) > 0 && !error;
};

class LeftoverFaultsTest : public FaultsTest {
 protected:
  void TearDown() override {
    save_.reset();
    FaultsTest::TearDown();
  }

  // Starts kOneSave held, in an empty work_ but for an earlier report, its new file unnamed until
  // complete or named from the start; and lets it go on until that file has a name and is as far
  // as `reached` says. The name; empty when it ended first.
  std::string startSaveUntilNamed(bool namedFromTheStart, const NewFileReached& reached) {
    fs::remove_all(work_);
    fs::create_directory(work_);
    writeFile(work_ / "NORTHLAN.ZAN", kEarlierReport);
    Launch launch = held(kOneSave);
    launch.withoutUnnamedFiles = namedFromTheStart;
    save_ = std::make_unique<Program>(launch);
    std::vector<std::string> named;
    const bool ready = save_->stepCallsUntil([&] {
      named = faults::temporaryFiles(work_);
      return named.size() == 1 && reached(work_ / named.front());
    });
    return ready ? named.front() : std::string();
  }

  // The held save.
  std::unique_ptr<Program> save_;
};

TEST_F(LeftoverFaultsTest, WhatASaveKilledWhileItsNewFileHadANameLeftIsRemovedByTheNextSave) {
  struct Moment {
    const char* what;
    bool namedFromTheStart;
    NewFileReached reached;
  };
  const std::vector<Moment> moments = {
      {"between the link that names the complete file and the rename", false, kOnceNamed},
      {"named from the start, just made", true, kOnceNamed},
      {"named from the start, part written", true, kPartWritten},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.what);
    const std::string named = startSaveUntilNamed(moment.namedFromTheStart, moment.reached);
    ASSERT_FALSE(named.empty()) << "it ended first, status " << save_->waitFor().value_or(-1);
    save_->signal(SIGKILL);
    ASSERT_EQ(save_->waitFor(), 128 + SIGKILL);
    ASSERT_EQ(faults::temporaryFiles(work_), std::vector<std::string>{named});
    if (!moment.namedFromTheStart) {
      EXPECT_EQ(readFile(work_ / named), northlandReport());
    }
    EXPECT_EQ(readFile(work_ / "NORTHLAN.ZAN"), kEarlierReport);

    EXPECT_EQ(runToEnd(headless(kOneSave)), 0) << standardError();
    EXPECT_EQ(readFile(work_ / "NORTHLAN.ZAN"), northlandReport());
    EXPECT_EQ(entries(work_), std::vector<std::string>{"NORTHLAN.ZAN"});
  }
}

TEST_F(LeftoverFaultsTest, ASaveLeavesTheNewFileOfASaveStillRunningInTheSameFolderAlone) {
  // A second save runs to its end at each step of the first from the moment its new file has a
  // name (once it holds part of the report, where it is named from the start) to its rename.
  struct Case {
    const char* what;
    bool namedFromTheStart;
  };
  for (const Case& c : {Case{"unnamed until complete", false}, Case{"named from the start", true}}) {
    SCOPED_TRACE(c.what);
    const std::string named =
        startSaveUntilNamed(c.namedFromTheStart, c.namedFromTheStart ? kPartWritten : kOnceNamed);
    ASSERT_FALSE(named.empty()) << "it ended first, status " << save_->waitFor().value_or(-1);
    int strikes = 0;
    while (faults::temporaryFiles(work_) == std::vector<std::string>{named}) {
      SCOPED_TRACE("second save " + std::to_string(strikes));
      fs::remove(work_ / "NORTHLAN.ZAN");
      ASSERT_EQ(runToEnd(headless(kOneSave)), 0) << standardError();
      ASSERT_EQ(readFile(work_ / "NORTHLAN.ZAN"), northlandReport());
      ASSERT_EQ(faults::temporaryFiles(work_), std::vector<std::string>{named})
          << "the running save's new file was removed";
      ++strikes;
      ASSERT_TRUE(save_->stepCalls()) << "it ended before its rename";
    }
    // It was renamed over the second save's report, which it replaced as any other.
    EXPECT_EQ(save_->waitFor(), 0) << standardError();
    EXPECT_EQ(readFile(work_ / "NORTHLAN.ZAN"), northlandReport());
    EXPECT_EQ(entries(work_), std::vector<std::string>{"NORTHLAN.ZAN"});
    std::cout << "[          ] " << c.what << ": a second save at " << strikes << " steps\n";
    // The link, and the close before the rename, at least.
    EXPECT_GE(strikes, 2);
  }
}

TEST_F(LeftoverFaultsTest, ANewFileNamedFromTheStartThatAnotherSaveRemovesBeforeItIsLockedIsMadeAgain) {
  // Just made, it is not locked yet: the second save takes it for a leftover.
  ASSERT_FALSE(startSaveUntilNamed(true, kOnceNamed).empty())
      << "it ended first, status " << save_->waitFor().value_or(-1);
  EXPECT_EQ(runToEnd(headless(kOneSave)), 0) << standardError();
  ASSERT_EQ(faults::temporaryFiles(work_), std::vector<std::string>{}) << "nothing was removed";
  writeFile(work_ / "NORTHLAN.ZAN", kEarlierReport);
  EXPECT_EQ(save_->waitFor(), 0) << standardError();
  EXPECT_EQ(readFile(work_ / "NORTHLAN.ZAN"), northlandReport());
  EXPECT_EQ(entries(work_), std::vector<std::string>{"NORTHLAN.ZAN"});
}

}  // namespace
}  // namespace zan::testing
