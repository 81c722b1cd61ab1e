// `zan --terminal`'s screen is its own: a printer command's words never reach it (a failed print's
// reason comes on standard error once the terminal is given back), and another program writing
// over it spoils it only until it is redrawn: Ctrl+L, the terminal's focus coming back and a return
// from a stop each draw it again whole, and Ctrl+L types nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/terminal_fixture.h"
#include "tests/e2e/terminal_session.h"
#include "tests/e2e/window_support.h"
#include "tests/support/northland.h"

namespace zan::testing {
namespace {

using std::chrono::seconds;
constexpr std::chrono::milliseconds kPatience = seconds(30);
constexpr int kColumns = 80;
constexpr int kRows = 30;

// Every cell with its colours, and the cursor.
struct ShownScreen {
  std::vector<TerminalCell> cells;
  VTermPos cursor{};

  explicit ShownScreen(const TerminalSession& session) : cursor(session.cursor()) {
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) cells.push_back(session.cell(row, column));
    }
  }
  // The first cell that looks different, or the cursor; empty when none. A blank's foreground
  // shows nowhere.
  std::string firstDifference(const ShownScreen& other) const {
    if (cursor.row != other.cursor.row || cursor.col != other.cursor.col) {
      return "the cursor at " + std::to_string(other.cursor.row) + "," + std::to_string(other.cursor.col) +
             " instead of " + std::to_string(cursor.row) + "," + std::to_string(cursor.col);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
      const TerminalCell& a = cells[i];
      const TerminalCell& b = other.cells[i];
      const bool blank = a.character == U' ' || a.character == 0;
      if (a.character != b.character || (!blank && a.foreground != b.foreground) ||
          a.background != b.background) {
        return "row " + std::to_string(i / kColumns) + " column " + std::to_string(i % kColumns) + ": U+" +
               std::to_string(uint32_t(b.character)) + " " + std::to_string(b.foreground) + "/" +
               std::to_string(b.background) + " instead of U+" + std::to_string(uint32_t(a.character)) + " " +
               std::to_string(a.foreground) + "/" + std::to_string(a.background);
      }
    }
    return {};
  }
};

// Writes to the terminal as any other program on it may (a printer command, `write`, a job in the
// background).
bool scribble(const TerminalSession& session, const std::string& bytes) {
  const int fd = ::open(session.deviceName().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return written;
}

bool holds(const TerminalSession& session, const std::string& text) {
  for (int row = 0; row < kRows; ++row) {
    if (session.text(row, 0, kColumns).find(text) != std::string::npos) return true;
  }
  return false;
}

class TerminalRedrawTest : public TerminalFixture {
 protected:
  TerminalRedrawTest() : TerminalFixture("zan-terminal-redraw") {}
};

TEST_F(TerminalRedrawTest, WhatIsWrittenOverTheScreenGoesAtTheRedrawKeyTheFocusAndAReturn) {
  const struct {
    const char* what;
    std::function<void(TerminalSession&)> redraw;
  } ways[] = {
      {"Ctrl+L", [](TerminalSession& s) { s.send("\x0c"); }},
      {"the focus back", [](TerminalSession& s) { s.send("\x1b[I"); }},
      {"SIGCONT", [](TerminalSession& s) { kill(s.pid(), SIGCONT); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    TerminalSession session(
        {zan_, "--terminal"},
        window::environmentWith({"TERM=xterm-256color", "COLORTERM=truecolor", "ASAN_OPTIONS=detect_leaks=0"},
                                {"DISPLAY", "WAYLAND_DISPLAY"}),
        directory_, kColumns, kRows);
    ASSERT_TRUE(
        session.pumpUntil([&] { return session.text(4, 10, 20) == " This program calcul"; }, kPatience));
    // Part of an answer typed, with the line editor's cursor after it.
    session.send("xNor");
    // Shown once the frame is written whole: its last bytes show the terminal's cursor.
    ASSERT_TRUE(session.pumpUntil(
        [&] { return holds(session, "? Nor") && session.output().ends_with("\x1b[?25h"); }, kPatience));
    const ShownScreen before(session);
    ASSERT_TRUE(
        scribble(session, "\x1b[0m\x1b[3;5Hrequest id is lp-2 (0 file(s))\r\n\x1b[41mlp: Error\x1b[12;1H"));
    ASSERT_TRUE(
        session.pumpUntil([&] { return !before.firstDifference(ShownScreen(session)).empty(); }, kPatience));
    way.redraw(session);
    EXPECT_TRUE(
        session.pumpUntil([&] { return before.firstDifference(ShownScreen(session)).empty(); }, kPatience))
        << before.firstDifference(ShownScreen(session));
    // The answer goes on where it was, nothing typed by the redraw.
    session.send("thland");
    EXPECT_TRUE(session.pumpUntil([&] { return holds(session, "? Northland"); }, kPatience));
  }
}

std::unique_ptr<TerminalSession> startWithPrinter(const std::string& zan, const std::string& directory,
                                                  const std::string& printer) {
  return std::make_unique<TerminalSession>(
      std::vector<std::string>{zan, "--terminal"},
      window::environmentWith({"TERM=xterm-256color", "COLORTERM=truecolor", "ZAN_PRINTER=" + printer,
                               "ASAN_OPTIONS=detect_leaks=0"},
                              {"DISPLAY", "WAYLAND_DISPLAY"}),
      directory, kColumns, kRows);
}

// Typed up to the menu under the results, whose screen is then drawn whole.
::testing::AssertionResult reachTheMenu(TerminalSession& session) {
  if (!session.pumpUntil([&] { return holds(session, "This program calculates"); }, kPatience))
    return ::testing::AssertionFailure() << "no intro screen";
  session.send("xNorthland\r1000000\r250\r40025\r1250\r300\r2000\r");
  if (!session.pumpUntil(
          [&] {
            return holds(session, "(P)rint a Copy to Printer") && session.output().ends_with("\x1b[?25h");
          },
          kPatience))
    return ::testing::AssertionFailure() << "no menu";
  return ::testing::AssertionSuccess();
}

// The report's rows blank, as the print leaves them, and the menu under them.
bool showsTheMenuAfterThePrint(const TerminalSession& session) {
  for (int row = 0; row < 26; ++row) {
    if (session.text(row, 0, kColumns) != std::string(kColumns, ' ')) return false;
  }
  return session.text(26, 0, kColumns).find("(P)rint a Copy to Printer") != std::string::npos &&
         session.text(27, 0, kColumns).find("(N)ew File") != std::string::npos;
}

TEST_F(TerminalRedrawTest, APrinterCommandsWordsNeverReachTheScreen) {
  const std::string printed = directory_ + "/printed";
  auto session = startWithPrinter(
      zan_, directory_, "|echo said on its output; echo said on its errors >&2; cat > '" + printed + "'");
  ASSERT_TRUE(reachTheMenu(*session));
  session->send("P\r");
  ASSERT_TRUE(session->pumpUntil([&] { return readFile(printed) == northlandReport(); }, kPatience))
      << "the report was not printed";
  EXPECT_TRUE(session->pumpUntil([&] { return showsTheMenuAfterThePrint(*session); }, kPatience))
      << "row 26: " << session->text(26, 0, kColumns) << "\nrow 27: " << session->text(27, 0, kColumns);
  session->send("Q\r");
  const auto status = session->waitForExit(kPatience);
  ASSERT_TRUE(status.has_value()) << "zan did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  // Everything the terminal got, up to the end: the words, said before the command took the
  // report, would be in it.
  EXPECT_EQ(session->output().find("said on its"), std::string::npos)
      << "a printer command's words were shown";
}

TEST_F(TerminalRedrawTest, AFailedPrintsReasonComesOnStandardErrorOnceTheTerminalIsGivenBack) {
  auto session = startWithPrinter(
      zan_, directory_, "|echo 'lp: the queue is asleep' >&2; printf '\\033[31mred\\033[0m\\n'; exit 1");
  ASSERT_TRUE(reachTheMenu(*session));
  session->send("P\r");
  // The run-time error's report, which asks for a key.
  ASSERT_TRUE(session->pumpUntil([&] { return holds(*session, "Device fault"); }, kPatience))
      << session->text(29, 0, kColumns);
  session->send("x");
  const auto status = session->waitForExit(kPatience);
  ASSERT_TRUE(status.has_value()) << "zan did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  const std::string& output = session->output();
  const size_t givenBack = output.rfind("\x1b[?1049l");
  ASSERT_NE(givenBack, std::string::npos);
  // One line at the end, the escape sequence dropped, and nothing of it while the screen was the
  // calculator's.
  EXPECT_TRUE(
      output.substr(givenBack).ends_with("\x1b[?25hzan: the printer said: lp: the queue is asleep; red\r\n"))
      << output.substr(givenBack);
  EXPECT_EQ(output.substr(0, givenBack).find("queue is asleep"), std::string::npos);
}

}  // namespace
}  // namespace zan::testing
