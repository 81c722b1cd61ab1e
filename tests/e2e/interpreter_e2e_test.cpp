// zan-headless and the command interpreter's end: the results screen returns when the interpreter
// exits (not when the jobs it left behind close its output), an interpreter that closed its output
// is still waited for and a signal ends it, and the interpreter starts with the signals' defaults
// whatever the calculator inherited. And where the script's keys go while it runs: detached, to
// the calculator afterwards; on the screen, to the interpreter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/fault_support.h"
#include "tests/e2e/headless_run.h"
#include "tests/support/northland.h"
#include "tests/support/scratch_files.h"

extern char** environ;

namespace zan::testing {
namespace {

namespace fs = std::filesystem;
using faults::Clock;
using faults::Launch;
using faults::Program;

const std::string kToTheMenu = "x" + std::string(kNorthlandAnswers);

class InterpreterEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("ZAN_HEADLESS");
    ASSERT_NE(program, nullptr) << "ZAN_HEADLESS names zan-headless";
    headless_ = program;
    dir_ = scratch_.path();
    ASSERT_FALSE(dir_.empty());
    fs::create_directory(dir_ / "out");
  }
  void TearDown() override {
    for (const pid_t left : leftBehind_) ::kill(left, SIGKILL);
  }

  // An interpreter script of `body`, which finds this test's directory in $DIR.
  std::string interpreter(const std::string& body) {
    const fs::path path = dir_ / "interpreter.sh";
    writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path.string();
  }

  // zan-headless playing `script` with COMSPEC naming `comspec`; `wrapper` (a shell command that ends
  // in exec "$0" "$@") sets up what it inherits.
  Launch launch(const std::string& script, const std::string& comspec, const std::string& wrapper = {}) {
    writeFile(dir_ / "keys.txt", script);
    Launch run;
    run.argv = {headless_, "--keys", (dir_ / "keys.txt").string(), "--out", (dir_ / "out").string()};
    if (!wrapper.empty()) run.argv.insert(run.argv.begin(), {"/bin/sh", "-c", wrapper});
    for (char** entry = environ; *entry != nullptr; ++entry) run.environment.emplace_back(*entry);
    run.environment.push_back("COMSPEC=" + comspec);
    run.environment.push_back("DIR=" + dir_.string());
    run.workingDirectory = dir_.string();
    run.outputPath = (dir_ / "stdout.txt").string();
    run.errorPath = (dir_ / "stderr.txt").string();
    return run;
  }

  // Waits for the file `name` the interpreter writes; the process id in it, 0 if none came.
  pid_t awaitPid(const std::string& name) {
    const auto deadline = Clock::now() + faults::kPatience;
    while (!fs::exists(dir_ / name) && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pid_t pid = 0;
    std::istringstream(readFile(dir_ / name)) >> pid;
    if (pid > 0) leftBehind_.push_back(pid);
    return pid;
  }

  std::string headless_;
  ScratchDirectory scratch_{"zan-interpreter-end"};
  fs::path dir_;
  std::vector<pid_t> leftBehind_;
};

TEST_F(InterpreterEndTest, TheResultsReturnWhenTheInterpreterExitsNotWhenItsJobsDo) {
  // The job keeps the interpreter's output open long after the interpreter has gone.
  const std::string comspec = interpreter(
      "sleep 600 &\necho $! > \"$DIR/job.tmp\"\nmv \"$DIR/job.tmp\" \"$DIR/job\"\n"
      "echo started\n");
  Program run(launch(std::string(kToTheMenu) + "D{Enter}Q{Enter}", comspec));
  const pid_t job = awaitPid("job");
  ASSERT_GT(job, 0);
  ASSERT_EQ(run.waitFor(), 0) << readFile(dir_ / "stderr.txt");
  EXPECT_TRUE(faults::isRunning(job)) << "the run waited for the job";
}

TEST_F(InterpreterEndTest, AnInterpreterThatClosedItsOutputIsWaitedForAndASignalEndsIt) {
  const std::string comspec = interpreter(
      "exec >/dev/null 2>&1\necho $$ > \"$DIR/shell.tmp\"\nmv \"$DIR/shell.tmp\" \"$DIR/shell\"\n"
      "sleep 100\n");
  Program run(launch(std::string(kToTheMenu) + "D{Enter}Q{Enter}", comspec));
  const pid_t shell = awaitPid("shell");
  ASSERT_GT(shell, 0);
  EXPECT_FALSE(run.waitFor(std::chrono::milliseconds(300)).has_value())
      << "it did not wait for the interpreter";
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitFor(std::chrono::seconds(10)), 0) << "a signal did not end the wait";
  EXPECT_FALSE(faults::isRunning(shell)) << "the interpreter still runs";
}

TEST_F(InterpreterEndTest, TheInterpreterStartsWithTheDefaultsWhateverTheCalculatorInherited) {
  // Started from a script as a background job would be: the interrupt and quit signals ignored.
  const std::string comspec = interpreter("cat /proc/self/status > \"$DIR/status\"\n");
  Program run(
      launch(std::string(kToTheMenu) + "D{Enter}Q{Enter}", comspec, "trap '' INT QUIT; exec \"$0\" \"$@\""));
  ASSERT_EQ(run.waitFor(), 0) << readFile(dir_ / "stderr.txt");
  const faults::Dispositions dispositions = faults::readDispositions(readFile(dir_ / "status"));
  const uint64_t interrupts = (uint64_t{1} << (SIGINT - 1)) | (uint64_t{1} << (SIGQUIT - 1));
  EXPECT_EQ(dispositions.ignored & interrupts, 0u);
  EXPECT_EQ(dispositions.blocked, 0u);
}

// The row of the menu's answer line: the one under the row that offers to print.
int menuRow(const Snapshot& shot) {
  for (int row = 1; row < 30; ++row) {
    if (shot.text(row, 1, 80).find("(P)rint") != std::string::npos) return row + 1;
  }
  return 0;
}

TEST(InterpreterKeysTest, DetachedTheKeysTypedMeanwhileWaitForTheCalculator) {
  // The interpreter finds no input and ends; "exit" is then the menu's answer, typed on its line.
  const HeadlessRun run = runHeadlessWithArguments(std::string(kToTheMenu) + "d{Enter}exit{snap menu}",
                                                   {"--keys=keys.txt", "--out=."}, "export COMSPEC=/bin/sh");
  EXPECT_EQ(run.status, 3) << run.standardError;
  const Snapshot menu = run.snapshot("menu");
  const int row = menuRow(menu);
  ASSERT_GT(row, 0);
  EXPECT_EQ(menu.text(row, 1, 7), "? exit ");
}

TEST(InterpreterKeysTest, OnTheScreenTheInterpreterTakesTheKeysAndTheMenuTheRest) {
  const struct {
    const char* name;
    const char* setup;    // the shell's lines before zan-headless starts
    const char* command;  // typed at the interpreter's prompt; it answers "hi"
  } cases[] = {
      {"/bin/sh", "export COMSPEC=/bin/sh PS1='> '", "echo hi"},
      // Silent for a second before its prompt, and answering a second late: each key and snapshot
      // still comes after the answer to the key before, as a person would type.
      {"an interpreter slower than the quiet time",
       "printf '#!/bin/sh\\nsleep 1\\nexec /bin/sh\\n' > slow.sh && chmod +x slow.sh && "
       "export COMSPEC=\"$PWD/slow.sh\" PS1='> '",
       "sleep 1; echo hi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string command = c.command;
    const HeadlessRun run =
        runHeadlessWithArguments(std::string(kToTheMenu) + "d{Enter}{snap prompt}" + command +
                                     "{Enter}{snap answer}exit{Enter}{snap back}zz",
                                 {"--keys=keys.txt", "--out=.", "--interpreter=screen"}, c.setup);
    EXPECT_EQ(run.status, 3) << run.standardError;
    const Snapshot prompt = run.snapshot("prompt");
    const int row = menuRow(prompt);
    ASSERT_GT(row, 0);
    // The prompt, with the cursor after it, under the menu's answer "d".
    EXPECT_EQ(prompt.text(row, 1, 3), "? d");
    EXPECT_EQ(prompt.text(row + 1, 1, 3), ">  ");
    EXPECT_FALSE(isBlack(prompt, row + 1, 3, 1)) << "no cursor after the prompt";
    // The line typed is echoed, answered, and the next prompt follows (the screen scrolls for them).
    const Snapshot answer = run.snapshot("answer");
    const int answerRow = menuRow(answer);
    ASSERT_GT(answerRow, 0);
    EXPECT_EQ(answer.text(answerRow, 1, 3), "? d");
    EXPECT_EQ(answer.text(answerRow + 1, 1, command.size() + 3), "> " + command + " ");
    EXPECT_EQ(answer.text(answerRow + 2, 1, 3), "hi ");
    EXPECT_EQ(answer.text(answerRow + 3, 1, 3), ">  ");
    // After "exit" the menu is back and takes the keys that follow; none reached it before.
    const Snapshot back = run.snapshot("back");
    const int backRow = menuRow(back);
    ASSERT_GT(backRow, 0);
    EXPECT_EQ(back.text(backRow, 1, 3), "?  ");
    EXPECT_EQ(run.snapshot("final").text(backRow, 1, 4), "? zz");
  }
}

TEST(InterpreterKeysTest, OnTheScreenAScriptThatRunsOutEndsTheInterpreterAndTheRun) {
  const HeadlessRun run = runHeadlessWithArguments(
      std::string(kToTheMenu) + "d{Enter}echo $$ > shell.pid{Enter}echo hi{Enter}",
      {"--keys=keys.txt", "--out=.", "--interpreter=screen"}, "export COMSPEC=/bin/sh PS1='> '");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.standardError, "zan-headless: key script ended\n");
  // The final screen is the interpreter's, after the last key's answer.
  const Snapshot final = run.snapshot("final");
  const int row = menuRow(final);
  ASSERT_GT(row, 0);
  EXPECT_EQ(final.text(row + 3, 1, 3), "hi ");
  EXPECT_EQ(final.text(row + 4, 1, 3), ">  ");
  pid_t shell = 0;
  std::istringstream(run.file("shell.pid")) >> shell;
  ASSERT_GT(shell, 0);
  EXPECT_FALSE(faults::isRunning(shell)) << "the interpreter still runs";
}

}  // namespace
}  // namespace zan::testing
