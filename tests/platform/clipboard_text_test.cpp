// Pasted text as the keystrokes that type it (line ends, characters the screen has not, the bound
// on a huge paste), and the screen's text grid as the text a copy gives.
#include "platform/clipboard_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace zan::platform {
namespace {

// Checks both directions of the clipboard. Pasted UTF-8 goes through pastedKeystrokes and is
// compared with the expected code page 437 bytes, which this helper turns into one plain keystroke
// each. For copying, the ScreenText fixture writes codes into a text grid and hands it over as a
// Frame, from which screenTextToCopy gives trimmed text and textGridUtf8 the full grid.
std::vector<Keystroke> bytes(const std::string& codes) {
  std::vector<Keystroke> keystrokes;
  for (const char code : codes) keystrokes.push_back({false, static_cast<uint8_t>(code)});
  return keystrokes;
}

TEST(PastedKeystrokes, LineEndsAreEnterAndOtherCharactersTypeTheirCodeOrNothing) {
  struct Case {
    const char* what;
    std::string pasted;
    std::string typed;  // code page 437 bytes
  };
  // CR LF merges only in that order. A raw control byte such as 0x03 or 0x7F is dropped, yet the
  // Unicode picture of a low code types that code: U+263A gives 1. Some literals are split in two
  // because a hex escape would otherwise swallow the digit after it.
  const std::vector<Case> cases = {
      {"nothing", "", ""},
      {"line feeds", "12\n34\n", "12\r34\r"},
      {"carriage returns", "12\r34\r", "12\r34\r"},
      {"CR LF is one Enter", "12\r\n34\r\n", "12\r34\r"},
      {"an empty line between", "1\r\n\r\n2", "1\r\r2"},
      {"LF CR is two Enters", "1\n\r2", "1\r\r2"},
      {"mixed line ends", "1\r2\n3\r\n4", "1\r2\r3\r4"},
      {"a tab is Tab", "1\t2", "1\t2"},
      {"letters with a code", "N\xC3\xB6rth \xC2\xBD", "N\x94rth \xAB"},
      {"the pictures of the low codes", "\xE2\x98\xBA\xE2\x8C\x82", "\x01\x7F"},
      {"no code: dropped",
       "5\xE2\x82\xAC"
       "0\xF0\x9F\x98\x80"
       "0",
       "500"},
      {"other control characters dropped",
       "1\x1B\x03\x7F\x0C"
       "2",
       "12"},
      {"malformed bytes dropped",
       "1\xFF\x80\xC3"
       "2",
       "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pastedKeystrokes(c.pasted), bytes(c.typed));
  }
}

TEST(PastedKeystrokes, OnlyTheFirstCharactersOfAHugePasteAreRead) {
  struct Case {
    const char* what;
    std::string pasted;
    std::string typed;
  };
  const std::string limit(kPasteLimit, '7');
  // In the last row the CR is the final character within the bound, so it still gives its Enter,
  // while the LF and the 8 after it add nothing.
  const std::vector<Case> cases = {
      {"exactly the bound", limit, limit},
      {"past the bound", limit + "89\n", limit},
      {"a megabyte", std::string(1 << 20, '7'), limit},
      // Characters are counted, not bytes.
      {"two-byte characters",
       [] {
         std::string text;
         for (size_t i = 0; i < kPasteLimit + 5; ++i) text += "\xC3\xA9";
         return text;
       }(),
       std::string(kPasteLimit, '\x82')},
      // Characters dropped count too, so a paste of nothing typable costs no more.
      {"dropped characters count", std::string(kPasteLimit, '\x1B') + "1", ""},
      {"a CR LF at the bound is one Enter", std::string(kPasteLimit - 1, '7') + "\r\n8",
       std::string(kPasteLimit - 1, '7') + "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pastedKeystrokes(c.pasted), bytes(c.typed));
  }
}

// A text grid with `rows` written from the top left, every other cell blank (code 0 or 32).
class ScreenText : public ::testing::Test {
 protected:
  // Rows and columns count from 1, so row 2, column 3 is index 82 in a grid 80 wide. Nothing is
  // clipped: codes too long for their row run on into the next, and the caller must stay inside
  // the grid.
  void write(int row, int column, const std::string& codes) {
    for (size_t i = 0; i < codes.size(); ++i) {
      text_[static_cast<size_t>((row - 1) * kTextColumns + column - 1) + i] = static_cast<uint8_t>(codes[i]);
    }
  }
  // The frame is given a pointer to text_, so it must not outlive the fixture.
  [[nodiscard]] Frame frame() const { return {nullptr, text_.data(), {}}; }

  std::array<uint8_t, kTextColumns * kTextRows> text_{};
};

TEST_F(ScreenText, ABlankScreenCopiesAsNothing) {
  EXPECT_EQ(screenTextToCopy(frame()), "");
  write(1, 1, std::string(kTextColumns, ' '));
  write(30, 1, std::string(kTextColumns, ' '));
  EXPECT_EQ(screenTextToCopy(frame()), "");
}

TEST_F(ScreenText, RowsLoseTheirTrailingBlanksAndTheEmptyRowsAtTheEndGo) {
  // These 21 characters fill columns 3 to 23 and the heart lands in column 41, which leaves the 17
  // blanks expected between them. The blank after the heart is trimmed.
  write(2, 3, "Networth -  1,000,000");
  write(2, 40, " \x03 ");
  // The leading NUL is built separately because a literal would end at it. It must come out as a
  // space, since text follows it in the row.
  write(4, 1, std::string(1, '\0') + "a\xB3");
  write(4, 79, "zz");
  const std::string row4 = " a\xE2\x94\x82" + std::string(kTextColumns - 5, ' ') + "zz";
  EXPECT_EQ(screenTextToCopy(frame()),
            "\n  Networth -  1,000,000" + std::string(17, ' ') + "\xE2\x99\xA5\n\n" + row4);
}

TEST_F(ScreenText, TheLastRowKeepsItsText) {
  // The 29 empty rows above survive as bare line feeds, and no line feed follows the last row.
  write(30, 80, "x");
  EXPECT_EQ(screenTextToCopy(frame()), std::string(29, '\n') + std::string(79, ' ') + "x");
}

TEST_F(ScreenText, TheWholeGridIsThirtyFullLines) {
  write(1, 1, "\xDB");
  write(30, 80, "x");
  const std::string grid = textGridUtf8(frame());
  EXPECT_EQ(grid.substr(0, 4), "\xE2\x96\x88 ");
  EXPECT_EQ(std::count(grid.begin(), grid.end(), '\n'), kTextRows);
  EXPECT_TRUE(grid.ends_with(std::string(79, ' ') + "x\n"));
  // The block character takes 3 bytes, then come 79 blanks and a line feed; the other 29 rows are
  // 80 bytes and a line feed each, 2432 in all.
  EXPECT_EQ(grid.size(), 3U + 79 + 29 * 81 + 1);
}

}  // namespace
}  // namespace zan::platform
