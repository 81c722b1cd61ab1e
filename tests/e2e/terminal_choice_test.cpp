// Where zan runs: in the terminal when no window can be opened, never there with --window; and a
// terminal too small for the screen asks to be enlarged, then shows it centred once it is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/terminal_fixture.h"
#include "tests/e2e/terminal_session.h"
#include "tests/e2e/window_support.h"

namespace zan::testing {
namespace {

using std::chrono::seconds;
constexpr std::chrono::milliseconds kPatience = seconds(30);

bool rowHolds(const TerminalSession& session, int row, int columns, const std::string& text) {
  return session.text(row, 0, columns).find(text) != std::string::npos;
}

bool screenHolds(const TerminalSession& session, int rows, int columns, const std::string& text) {
  for (int row = 0; row < rows; ++row) {
    if (rowHolds(session, row, columns, text)) return true;
  }
  return false;
}

class TerminalChoiceTest : public TerminalFixture {
 protected:
  TerminalChoiceTest() : TerminalFixture("zan-choice") {}
  std::vector<std::string> noDisplay() const {
    return window::environmentWith({"TERM=xterm-256color", "ASAN_OPTIONS=detect_leaks=0"},
                                   {"DISPLAY", "WAYLAND_DISPLAY"});
  }
};

TEST_F(TerminalChoiceTest, WithoutADisplayTheTerminalIsTheScreen) {
  TerminalSession session({zan_}, noDisplay(), directory_, 80, 30);
  ASSERT_TRUE(
      session.pumpUntil([&] { return rowHolds(session, 4, 80, "This program calculates"); }, kPatience))
      << session.text(4, 0, 80);
  session.send("x\x03");
  ASSERT_TRUE(session.pumpUntil([&] { return screenHolds(session, 30, 80, "*Break*"); }, kPatience));
  session.send("x");
  const auto status = session.waitForExit(kPatience);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130) << *status;
}

TEST_F(TerminalChoiceTest, WithWindowOnlyItSaysWhyAndEnds) {
  TerminalSession session({zan_, "--window"}, noDisplay(), directory_, 80, 30);
  const auto status = session.waitForExit(kPatience);
  ASSERT_TRUE(status.has_value()) << "zan --window did not end without a display";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_NE(session.output().find("zan: cannot open the window (no display"), std::string::npos)
      << session.output();
}

TEST_F(TerminalChoiceTest, ASmallTerminalAsksToBeEnlargedAndTheScreenComesCentred) {
  TerminalSession session({zan_, "--terminal"}, noDisplay(), directory_, 70, 24);
  ASSERT_TRUE(session.pumpUntil(
      [&] { return rowHolds(session, 0, 70, "enlarge the terminal to at least 80 x 30 (it is 70 x 24)"); },
      kPatience))
      << session.text(0, 0, 70);
  session.send("x");  // waits in the terminal until there is room
  session.pump(std::chrono::milliseconds(100));
  const size_t small = session.output().size();
  session.resize(100, 40);
  // Centred, five rows down and ten columns in: first the intro again (the key waited), then the
  // key's screen.
  ASSERT_TRUE(session.pumpUntil([&] { return session.text(19, 43, 13) == " Empire Name "; }, kPatience))
      << [&] {
           std::string screen;
           for (int row = 0; row < 40; ++row) screen += session.text(row, 0, 100) + "\n";
           return screen;
         }();
  EXPECT_NE(session.output().find("This program calculates", small), std::string::npos)
      << "the key typed while the terminal was small was acted on before the screen could be seen";
  session.send("\x03");
  ASSERT_TRUE(session.pumpUntil([&] { return screenHolds(session, 40, 100, "*Break*"); }, kPatience));
  session.send("x");
  EXPECT_TRUE(session.waitForExit(kPatience).has_value());
}

// The screen is the controlling terminal's, so standard output keeps its meaning: redirected, it
// gets the run-time error report, byte for byte, and the end asks for no key.
TEST_F(TerminalChoiceTest, ARedirectedStandardOutputGetsTheRunTimeErrorReport) {
  const std::string work = directory_;
  ASSERT_EQ(mkdir((work + "/NORTHLAN.ZAN").c_str(), 0755), 0);  // the report cannot be written
  TerminalSession session({zan_, "--terminal"}, noDisplay(), work, 80, 30, 0, 0, work + "/out");
  ASSERT_TRUE(
      session.pumpUntil([&] { return rowHolds(session, 4, 80, "This program calculates"); }, kPatience));
  session.send("xNorthland\r1\r1\r1\r1\r1\r1\rW\r");
  const auto status = session.waitForExit(kPatience);
  ASSERT_TRUE(status.has_value()) << "zan waited although its standard output is a file";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  const std::string report = readFile(work + "/out");
  EXPECT_NE(report.find("Path/File access error"), std::string::npos) << report;
}

}  // namespace
}  // namespace zan::testing
