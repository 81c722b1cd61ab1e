// Outside ends that every host must meet alike: a termination signal while the printer takes no
// bytes or while the interpreter runs ends what is under way and then the program, with status 0,
// nothing on standard output and no file left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/fault_support.h"
#include "tests/e2e/hosts.h"
#include "tests/support/northland.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::hosts {
namespace {

namespace fs = std::filesystem;

struct Signal {
  int number;
  const char* name;
};
const std::vector<Signal> kTerminationSignals = {
    {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

// The intro key, the Northland example's name and figures, up to the command menu.
std::vector<Keys> toTheMenu() {
  std::vector<Keys> keys = {typed("x"), typed("Northland"), enter()};
  for (const char* figure : {"1000000", "250", "40025", "1250", "300", "2000"}) {
    keys.push_back(typed(figure));
    keys.push_back(enter());
  }
  return keys;
}

// A menu answer and then a save and the quit: were any acted on after it, there would be a report
// file.
std::vector<Keys> answerThenSaveAndQuit(const std::string& answer) {
  return {typed(answer), enter(), typed("W"), enter(), shift(), typed("Q"), enter()};
}

class FaultsHostsTest : public HostTest {
 protected:
  FaultsHostsTest() : HostTest("zan-host-faults", {"snapshots"}) {}

  void SetUp() override {
    HostTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The menu as zan-headless shows it, the screen the interactive hosts wait for.
    menu_ = runReference(script(toTheMenu()) + "{snap menu}", {}, directory_, (dir() / "snapshots").string(),
                         directory_);
    ASSERT_FALSE(menu_.snapshot("menu").rows.empty()) << menu_.standardError;
  }

  // A fresh run in a fresh working directory, its own files beside it.
  std::unique_ptr<HostRun> startRun(const std::vector<std::string>& environment) {
    fs::remove_all(work());
    fs::remove_all(dir() / "run");
    fs::create_directory(work());
    fs::create_directory(dir() / "run");
    return start(GetParam(), {environment, work().string(), (dir() / "run").string(), {}});
  }

  // Types up to the menu and waits until the host has acted on every key.
  ::testing::AssertionResult toMenu(HostRun& run) {
    if (auto typed = run.type(toTheMenu()); !typed) return typed;
    return run.showsSnapshot(menu_, "menu", "the menu");
  }

  // Expects the run to end in order: status 0, nothing on standard output, no file, no window left.
  void expectOrderlyEnd(HostRun& run) {
    EXPECT_EQ(run.waitForEnd(faults::kPatience), 0) << run.standardError();
    if (const auto output = run.standardOutput()) {
      EXPECT_EQ(*output, "");
    }
    EXPECT_TRUE(run.leftNoScreen());
    EXPECT_EQ(entries(work()), std::vector<std::string>{});
  }

  [[nodiscard]] fs::path work() const { return dir() / "work"; }

  HeadlessRun menu_;
};

TEST_P(FaultsHostsTest, ASignalWhileThePrinterTakesNoBytesEndsThePrintAndTheProgram) {
  for (const Signal& signal : kTerminationSignals) {
    SCOPED_TRACE(signal.name);
    const fs::path printer = dir() / (std::string("printer-") + signal.name);
    faults::FullFifo fifo(printer);
    ASSERT_TRUE(fifo.ready());
    const auto run = startRun({"ZAN_PRINTER=" + printer.string()});
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(toMenu(*run));
    ASSERT_TRUE(run->type(answerThenSaveAndQuit("P")));
    ASSERT_TRUE(run->awaitTerminationHandlers());
    ASSERT_TRUE(run->awaitBlockedInPipeWrite()) << "it never waited for the printer";
    run->signal(signal.number);
    expectOrderlyEnd(*run);
    // The print was abandoned where it stood. The program has ended, so all it wrote is there.
    const std::string printed =
        fifo.read(fifo.fillerBytes() + northlandReport().size(), std::chrono::milliseconds(100));
    const std::string report = printed.substr(std::min(printed.size(), fifo.fillerBytes()));
    EXPECT_LT(report.size(), northlandReport().size());
    EXPECT_EQ(report, northlandReport().substr(0, report.size()));
  }
}

TEST_P(FaultsHostsTest, ASignalWhileTheInterpreterRunsEndsItAndTheProgram) {
  // An interpreter that says where it stands, reads its input to the end (the headless one has
  // none; a window's or a terminal's never ends) and then waits for ever for a child of its own.
  const fs::path interpreter = dir() / "interpreter.sh";
  writeFile(interpreter,
            "#!/bin/sh\n"
            "sleep 1000 &\n"
            "echo $$ $! > \"$ZAN_TEST_DIR/pids.tmp\"\n"
            "mv \"$ZAN_TEST_DIR/pids.tmp\" \"$ZAN_TEST_DIR/pids\"\n"
            "while read line; do :; done\n"
            "wait\n");
  ::chmod(interpreter.c_str(), 0755);
  for (const Signal& signal : kTerminationSignals) {
    SCOPED_TRACE(signal.name);
    fs::remove(dir() / "pids");
    const auto run = startRun({"COMSPEC=" + interpreter.string(), "ZAN_TEST_DIR=" + directory_});
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(toMenu(*run));
    ASSERT_TRUE(run->type(answerThenSaveAndQuit("D")));
    ASSERT_TRUE(run->awaitTerminationHandlers());
    const auto deadline = faults::Clock::now() + faults::kPatience;
    while (!fs::exists(dir() / "pids") && faults::Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(fs::exists(dir() / "pids")) << "the interpreter never started";
    run->signal(signal.number);
    expectOrderlyEnd(*run);
    // The interpreter has been ended and reaped, and what it started has been hung up on.
    std::istringstream pids(readFile(dir() / "pids"));
    pid_t shell = 0;
    pid_t sleeper = 0;
    pids >> shell >> sleeper;
    ASSERT_GT(shell, 0);
    EXPECT_FALSE(faults::isRunning(shell)) << "the interpreter still runs";
    const auto gone = faults::Clock::now() + faults::kPatience;
    while (faults::isRunning(sleeper) && faults::Clock::now() < gone) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(faults::isRunning(sleeper)) << "what the interpreter started still runs";
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, FaultsHostsTest,
                         ::testing::Values(Host::Headless, Host::Window, Host::WindowOpenGl), HostName());

}  // namespace
}  // namespace zan::testing::hosts
