// Another program writing over `zan --terminal`'s screen spoils it only until the screen is
// redrawn: Ctrl+L, the terminal's focus coming back and a return from a stop each draw it again
// whole, and Ctrl+L types nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/terminal_fixture.h"
#include "tests/e2e/terminal_session.h"
#include "tests/e2e/window_support.h"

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

}  // namespace
}  // namespace zan::testing
