// The command shell: the interpreter's output at the cursor, the return to the calculator, and
// what an interpreter that cannot start raises.
#include "console/command_shell.h"

#include <gtest/gtest.h>

#include "console/run_time_error.h"
#include "tests/support/fake_host.h"

namespace zan::console {
namespace {

// Runs the shell against a fake host whose interpreter is a function set by each test, so no real
// process starts. The function receives the console through which output is shown and waits for
// input are bracketed, and its return value is the outcome the shell must act on. The effects are
// then read back from the display.
class CommandShellTest : public ::testing::Test {
 protected:
  std::string row(int number, int length) const {
    std::string text;
    for (int column = 1; column <= length; ++column)
      text += static_cast<char>(display.character(number, column));
    return text;
  }

  testing::FakeHost host;
  Display display{host};
  Keyboard keyboard{host, display};
  CommandShell shell{host, display, keyboard};
};

TEST_F(CommandShellTest, OutputStandsAtTheCursorInLightGrey) {
  host.interpreter = [](platform::InterpreterConsole& console) {
    // A wait before any output must leave no trace: the text that follows starts in the very cell
    // where the cursor was marked.
    console.beforeWait();
    console.afterWait();
    // The two escape sequences take up no columns, and the tab moves on to column 9, so "bold" is
    // followed by four blanks. The text ends in column 11, which leaves the cursor at 12.
    console.show("$ ls\r\nREPORT.ZAN\r\n\x1B[1mbold\x1B[0m\tend");
    return platform::InterpreterOutcome::Exited;
  };
  // Each of the two line ends scrolls the screen, because the cursor is already on row 29. "$ ls"
  // thus ends up on row 27 and "REPORT.ZAN" on row 28.
  display.placeCursor(29, 1);
  shell.openCommandShell();
  EXPECT_EQ(row(27, 4), "$ ls");
  EXPECT_EQ(row(28, 10), "REPORT.ZAN");
  EXPECT_EQ(row(29, 12), "bold    end ");
  bool grey = false;
  // Looks for a stroke of the "b" in the first cell of row 29. Finding colour 7 there also shows
  // that the bold sequence didn't brighten the text.
  for (int y = 28 * 16; y < 29 * 16; ++y)
    grey = grey || display.pixel(8 * 0 + 1, y) == 7 || display.pixel(2, y) == 7;
  EXPECT_TRUE(grey);
  EXPECT_EQ(display.cursorRow(), 29);
  EXPECT_EQ(display.cursorColumn(), 12);
}

TEST_F(CommandShellTest, ACursorLeftOnRow30ScrollsTheWindowOnce) {
  host.interpreter = [](platform::InterpreterConsole& console) {
    console.show("x");
    return platform::InterpreterOutcome::Exited;
  };
  display.placeCursor(2, 1);
  // Serves as a marker for the number of scrolls: one takes it from row 2 to row 1, a second would
  // push it off the screen.
  display.write("moves up");
  display.placeCursor(30, 1);
  shell.openCommandShell();
  EXPECT_EQ(display.cursorRow(), 29);
  EXPECT_EQ(display.cursorColumn(), 1);
  EXPECT_EQ(row(1, 8), "moves up");
  EXPECT_EQ(row(30, 1), "x");
}

TEST_F(CommandShellTest, FailuresToStartAreRunTimeErrors) {
  struct Case {
    platform::InterpreterOutcome outcome;
    ProgramEnd::Reason reason;
    int code;
  };
  // An interpreter that can't start becomes a run-time error, but a request to end during the
  // session is a Quit with code 0.
  for (const Case& c : {Case{platform::InterpreterOutcome::CannotStart, ProgramEnd::Reason::RunTimeError,
                             error::kIllegalFunctionCall},
                        Case{platform::InterpreterOutcome::OutOfMemory, ProgramEnd::Reason::RunTimeError,
                             error::kOutOfMemory},
                        Case{platform::InterpreterOutcome::EndRequested, ProgramEnd::Reason::Quit, 0}}) {
    host.interpreter = [&c](platform::InterpreterConsole&) { return c.outcome; };
    try {
      shell.openCommandShell();
      // ADD_FAILURE records the problem without leaving the test, so the remaining outcomes are
      // still tried.
      ADD_FAILURE() << "no end for outcome " << static_cast<int>(c.outcome);
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.reason, c.reason);
      EXPECT_EQ(end.errorCode, c.code);
    }
  }
}

TEST_F(CommandShellTest, TheCursorMarkIsGoneWhenItReturns) {
  host.interpreter = [this](platform::InterpreterConsole& console) {
    console.beforeWait();
    // Checked inside the interpreter because the mark exists only between beforeWait and
    // afterWait. Row 5 covers y 64 to 79, so this is the cell's lowest line.
    EXPECT_EQ(display.pixel(0, 4 * 16 + 15), 7);  // the lower half of the cursor's cell is marked
    console.afterWait();
    return platform::InterpreterOutcome::Exited;
  };
  display.placeCursor(5, 1);
  shell.openCommandShell();
  for (int y = 4 * 16; y < 5 * 16; ++y) EXPECT_EQ(display.pixel(0, y), 0);
}

}  // namespace
}  // namespace zan::console
