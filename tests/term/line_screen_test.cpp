// The screens as lines: each screen's changed rows once, in order; the answer redrawn in place with
// carriage returns only; the interpreter's scrolling adds only the rows it brings in.
#include "platform/term/line_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zan::platform::term {
namespace {

// A text grid with `rows` written from row 0 (column 0), and the cursor where it is given (from 1).
class Grid {
 public:
  explicit Grid(const std::vector<std::string>& rows = {}) {
    text_.fill(' ');
    for (size_t row = 0; row < rows.size(); ++row) put(static_cast<int>(row), 0, rows[row]);
  }
  Grid& put(int row, int column, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      text_[static_cast<size_t>(row * kTextColumns + column) + i] = static_cast<uint8_t>(text[i]);
    }
    return *this;
  }
  Grid& cursorAt(int row, int column) {
    cursor_ = {TextCursor::Shape::FullCell, row, column, 7};
    return *this;
  }
  [[nodiscard]] Frame frame() const { return {pixels_.data(), text_.data(), cursor_}; }

 private:
  std::array<uint8_t, kTextColumns * kTextRows> text_{};
  std::array<uint8_t, 1> pixels_{};
  TextCursor cursor_{};
};

TEST(LineScreenTest, AScreenIsItsRowsOnceAndTheAnswerIsRedrawnInPlace) {
  LineScreen lines;
  Grid prompt;
  prompt.put(14, 30, "Empire Name").put(15, 22, "?").cursorAt(16, 25);
  EXPECT_EQ(lines.show(prompt.frame()), "");
  // The prompt's row once, then the answer's row open, the cursor after "? ".
  EXPECT_EQ(lines.settle(), "Empire Name\r\n\r? ");
  EXPECT_EQ(lines.settle(), "") << "nothing changed";

  // Typed key by key: the answer's line again, from its start.
  prompt.put(15, 24, "Nor").cursorAt(16, 28);
  EXPECT_EQ(lines.show(prompt.frame()), "\r? Nor");
  EXPECT_EQ(lines.settle(), "");
  // A shorter answer blanks what it no longer has; a cursor inside it is put back by rewriting.
  prompt.put(15, 24, "No ").cursorAt(16, 26);
  EXPECT_EQ(lines.show(prompt.frame()), "\r? No \r? N");
  prompt.put(15, 24, "Nor").cursorAt(16, 28);
  EXPECT_EQ(lines.show(prompt.frame()), "\r? Nor");

  // The next screen: the answer's line ends as it was typed, the changed rows follow.
  Grid next;
  next.put(14, 28, "Enter Player's NetWorth").put(15, 35, "?").cursorAt(16, 38);
  EXPECT_EQ(lines.show(next.frame()), "");
  EXPECT_EQ(lines.settle(), "\r\nEnter Player's NetWorth\r\n\r? ");

  // A screen without a cursor is lines only; blank rows are left out.
  Grid report({"Northland", "", "Networth -  1,000,000"});
  lines.show(report.frame());
  const std::string written = lines.settle();
  EXPECT_EQ(written, "\r\nNorthland\r\nNetworth -  1,000,000\r\n");
  EXPECT_EQ(written.find('\x1b'), std::string::npos);
}

TEST(LineScreenTest, TheInterpretersScrollingWritesOnlyTheRowsItBringsIn) {
  LineScreen lines;
  std::vector<std::string> rows(kTextRows);
  for (int row = 0; row < kTextRows; ++row) rows[static_cast<size_t>(row)] = "line " + std::to_string(row);
  lines.show(Grid(rows).frame());
  lines.settle();
  // Two rows up, two new at the bottom.
  std::vector<std::string> scrolled(rows.begin() + 2, rows.end());
  scrolled.emplace_back("line 30");
  scrolled.emplace_back("C:\\>");
  lines.show(Grid(scrolled).cursorAt(kTextRows, 5).frame());
  EXPECT_EQ(lines.settle(), "line 30\r\n\rC:\\>");
}

TEST(LineScreenTest, ARedrawWritesTheAnswersLineAgain) {
  LineScreen lines;
  Grid prompt;
  prompt.put(15, 22, "? 12").cursorAt(16, 27);
  lines.show(prompt.frame());
  EXPECT_EQ(lines.settle(), "\r? 12");
  lines.redraw();
  EXPECT_EQ(lines.settle(), "\r? 12");
}

}  // namespace
}  // namespace zan::platform::term
