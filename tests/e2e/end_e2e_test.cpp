// The ways out of the program end to end: quit, run-time errors with their report, break requests,
// and the command shell's return, with their exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/headless_run.h"
#include "tests/support/northland.h"
#include "tests/support/scratch_files.h"

namespace zan::testing {
namespace {

// Drives the headless program with key scripts and checks how each run ends: its exit status, what
// it wrote to the standard streams and, in some tests, the screen in a snapshot. The expected
// statuses are 0 for quitting, help and version, 1 for a run-time error, 2 for a refused script or
// command line, 3 for a script that runs out, and 130 for a break. The shared figure answers carry
// a run through the entry questions, so the key after them is a choice on the results screen.
const std::string kFigures(kNorthlandFigureAnswers);

std::string script(const std::string& directory, const std::string& body) {
  const std::string path = directory + "/interpreter.sh";
  // The stream is a temporary, so the file is written and closed by the end of this statement.
  // Linux refuses to execute a file that is still open for writing.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(EndEndToEndTest, ARunTimeErrorIsReportedOnStandardOutput) {
  // An empty name makes the file name ".ZAN", which is refused.
  const HeadlessRun first = runHeadless(std::string("x{Enter}") + kFigures + "W{Enter}");
  EXPECT_EQ(first.status, 1);
  // The address digits are left open, but regex_match must cover the whole output, so any text
  // before or after the report fails the test.
  const std::regex report("\r\nBad file name in module ZAN      at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  EXPECT_TRUE(std::regex_match(first.standardOutput, report)) << first.standardOutput;
  EXPECT_EQ(first.standardOutput.find("Hit any key"), std::string::npos);
  // The location is the same in every run.
  const HeadlessRun second = runHeadless(std::string("x{Enter}") + kFigures + "W{Enter}");
  EXPECT_EQ(second.standardOutput, first.standardOutput);
}

TEST(EndEndToEndTest, AReportIntoAPipeWithoutReaderStillEndsInOrder) {
  // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process before
  // it can exit with its own status.
  const HeadlessRun run =
      runHeadless(std::string("x{Enter}") + kFigures + "W{Enter}", {}, Output::BrokenPipe);
  EXPECT_EQ(run.status, 1) << "the status of a run-time error, not of a signal";
}

TEST(EndEndToEndTest, ABreakRequestEndsTheProgram) {
  for (const std::string key : {"{Ctrl+C}", "{Ctrl+Break}"}) {
    // The break comes in the middle of an answer. The final screen must still show "? North " with
    // a blank after the name, which proves that the "more" behind the break was not typed.
    const HeadlessRun run = runHeadless("xNorth" + key + "more");
    EXPECT_EQ(run.status, 130) << key;
    EXPECT_EQ(run.standardOutput, "*Break*") << key;
    EXPECT_EQ(run.snapshot("final").text(16, 23, 8), "? North ") << key;
  }
}

TEST(EndEndToEndTest, ABreakPressedAtTheIntroActsAtTheFirstAnswer) {
  // The break stays pending while x dismisses the intro, and must then give the same status and
  // output as one pressed during an answer.
  const HeadlessRun run = runHeadless("{Ctrl+Break}x{snap never}");
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.standardOutput, "*Break*");
}

TEST(EndEndToEndTest, TheCommandShellComesBackToTheResults) {
  const ScratchDirectory scratch("zan-shell");
  ASSERT_FALSE(scratch.path().empty()) << "no scratch directory";
  const std::string interpreter = script(scratch.path(), "echo 'hello from the shell'\nexit 3\n");
  const HeadlessRun run = runHeadless(
      std::string("xNorthland{Enter}") + kFigures + "a,b{Enter}zz{Enter}D{Enter}{snap back}Q{Enter}",
      {"COMSPEC=" + interpreter});
  EXPECT_EQ(run.status, 0) << run.standardOutput;
  const Snapshot back = run.snapshot("back");
  EXPECT_TRUE(showsText(back, 1, 36, "Northland", 15));
  EXPECT_TRUE(showsText(back, 2, 1, "Networth -  1,000,000", 15));
  EXPECT_TRUE(showsText(back, 27, 9, " (P)rint a Copy to Printer       (W)rite to File       (Q)uit ", 9));
  EXPECT_EQ(back.rows[28], std::string(80, ' '));
}

TEST(EndEndToEndTest, AnInterpreterThatCannotStartIsAnIllegalFunctionCall) {
  // COMSPEC names a path that does not exist, so the failure comes from starting the interpreter
  // and not from anything it does.
  const HeadlessRun run =
      runHeadless(std::string("xNorthland{Enter}") + kFigures + "d{Enter}", {"COMSPEC=/no/such/interpreter"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(std::regex_match(
      run.standardOutput,
      std::regex("\r\nIllegal function call in module ZAN      at address [0-9A-F:]{9}\r\n")))
      << run.standardOutput;
}

TEST(EndEndToEndTest, KeyScriptRefusalsComeBeforeTheProgramStarts) {
  // The three letters take columns 1 to 3, so the unknown key name is reported at column 4, where
  // its brace opens.
  const HeadlessRun run = runHeadless("abc{Nope}");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.standardError.find("line 1, column 4"), std::string::npos) << run.standardError;
  struct stat info {};
  // A failing stat means that no final picture was written.
  EXPECT_NE(::stat((run.directory + "/final.png").c_str(), &info), 0);
}

TEST(EndEndToEndTest, TheRunnersCommandLineHasHelpVersionAndSaysWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> output;  // what standard output holds
    std::string error;                // what standard error holds
  };
  const std::vector<Case> cases = {
      // The help is enough to write a script from: the key names, the snapshots, every status, and
      // what becomes of the keys typed while the interpreter runs, either way.
      {{"--help"},
       0,
       {"Usage: zan-headless", "{Enter}", "{Ctrl+Break}", "{snap NAME}", "final.png", "final.txt", "0 after",
        "1 after", "2 for", "3 when", "130 after", "--interpreter=detached", "with no input",
        "keys typed meanwhile wait", "--interpreter=screen", "quiet"},
       ""},
      // The version, then its copyright and licence.
      {{"--version"},
       0,
       {"zan-headless " ZAN_VERSION "\nCopyright (C) 2026 ", "\nLicense MIT",
        "free to change and redistribute", "NO WARRANTY"},
       ""},
      {{"--keys"}, 2, {}, "option '--keys' requires an argument"},
      {{"--frobnicate"}, 2, {}, "unrecognized option '--frobnicate'"},
      {{"-x"}, 2, {}, "invalid option -- 'x'"},
      {{"--interpreter=attached"},
       2,
       {},
       "zan-headless: --interpreter takes detached or screen, not 'attached'"},
      {{"--interpreter"}, 2, {}, "option '--interpreter' requires an argument"},
      {{"--keys=keys.txt", "stray"}, 2, {}, "zan-headless: unexpected argument 'stray'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const HeadlessRun run = runHeadlessWithArguments("Q", c.arguments);
    EXPECT_EQ(run.status, c.status);
    for (const std::string& part : c.output)
      EXPECT_NE(run.standardOutput.find(part), std::string::npos)
          << part << " is not in " << run.standardOutput;
    if (c.output.empty()) {
      EXPECT_EQ(run.standardOutput, "");
    }
    EXPECT_NE(run.standardError.find(c.error), std::string::npos) << run.standardError;
    // A refusal is two lines: what is wrong, and where to read more.
    if (c.status == 2) {
      EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 2) << run.standardError;
      EXPECT_TRUE(run.standardError.ends_with("\nTry 'zan-headless --help' for more information.\n"))
          << run.standardError;
    }
  }
  // The GNU forms of the options all play the script, to its end (status 3: it ran out at the entry).
  for (const std::vector<std::string>& forms : {std::vector<std::string>{"--keys=keys.txt", "--out=."},
                                                {"-k", "keys.txt", "-o", "."},
                                                {"--keys", "keys.txt"},
                                                {"--keys=keys.txt", "--interpreter", "screen"},
                                                {"--keys=keys.txt", "--interpreter=detached"}}) {
    EXPECT_EQ(runHeadlessWithArguments("xNorth", forms).status, 3) << forms.front();
  }
}

}  // namespace
}  // namespace zan::testing
