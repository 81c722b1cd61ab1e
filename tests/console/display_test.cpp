// Display: writing, wrapping, the past-the-end column, scrolling, control characters, range checks.
#include "console/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run_time_error.h"
#include "platform/glyphs.h"
#include "tests/support/fake_host.h"

namespace zan::console {
namespace {

class DisplayTest : public ::testing::Test {
 protected:
  // The text of `length` cells of a row, from the grid.
  std::string cells(int row, int column, int length) const {
    std::string text;
    // Columns count from 1 and the end is exclusive: column 79 with length 2 reads columns 79 and
    // 80.
    for (int c = column; c < column + length; ++c) text += static_cast<char>(display.character(row, c));
    return text;
  }
  // True when every pixel of a cell has colour 0.
  bool cellIsBlack(int row, int column) const {
    // Rows and columns count from 1 and a cell is 8 pixels wide and 16 high, so row 30, column 80
    // covers x 632 to 639 and y 464 to 479.
    for (int y = (row - 1) * 16; y < row * 16; ++y) {
      for (int x = (column - 1) * 8; x < column * 8; ++x) {
        if (display.pixel(x, y) != 0) return false;
      }
    }
    return true;
  }
  // True when a cell's pixels show `character`'s glyph in `color` on black.
  bool cellShows(int row, int column, uint8_t character, uint8_t color) const {
    const auto& glyph = platform::kGlyphs[character];
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Each glyph row is one byte with the leftmost pixel in the top bit: x = 0 tests 0x80 and
        // x = 7 tests 0x01.
        const bool on = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
        // Pixels outside the glyph must be 0, not merely different from the colour, so a backdrop
        // showing through the cell fails the check.
        if (display.pixel((column - 1) * 8 + x, (row - 1) * 16 + y) != (on ? color : 0)) return false;
      }
    }
    return true;
  }
  // Gives the raster a colour other than black, so that a black cell afterwards proves that it was
  // painted and not just left alone.
  void fillRaster(uint8_t color) {
    for (int y = 0; y < Display::kHeight; ++y) {
      for (int x = 0; x < Display::kWidth; ++x) display.setPixel(x, y, color);
    }
  }

  // The display is built from the host, so the host must be declared first.
  testing::FakeHost host;
  Display display{host};
};

TEST_F(DisplayTest, SetModeClearsAndResetsColorAndCursor) {
  fillRaster(4);
  display.setColor(3);
  display.placeCursor(9, 9);
  display.setMode();
  EXPECT_EQ(display.currentColor(), 15);
  EXPECT_EQ(display.cursorRow(), 1);
  EXPECT_EQ(display.cursorColumn(), 1);
  // The first and last cells of the grid stand for the whole raster, which the fill had set to
  // colour 4.
  EXPECT_TRUE(cellIsBlack(30, 80));
  EXPECT_TRUE(cellIsBlack(1, 1));
}

TEST_F(DisplayTest, GlyphsAreDrawnOpaqueInTheCurrentColor) {
  fillRaster(12);  // a backdrop under the text
  display.setColor(9);
  display.placeCursor(2, 3);
  display.write("A ");
  EXPECT_TRUE(cellShows(2, 3, 'A', 9));
  EXPECT_TRUE(cellIsBlack(2, 4));                // a blank paints its cell black
  // The text fills columns 3 and 4 of row 2; x = 32 and y = 16 is the top left pixel of column 5.
  EXPECT_EQ(display.pixel(2 * 8 + 16, 16), 12);  // the cell after it is untouched
  EXPECT_EQ(cells(2, 3, 2), "A ");
}

// One write: where the cursor starts, what is written, and where the text and the cursor must end
// up. The name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
struct WriteCase {
  const char* name;
  int row;
  int column;
  std::string text;
  int expectedRow;  // where the first character lands
  int expectedColumn;
  int cursorRow;  // the cursor afterwards
  // May be 81, one past the last column: the row is full, but the line has not ended yet.
  int cursorColumn;
};

// Joins the fixture to the parameter, so each case starts with a new host and display.
class DisplayWriteTest : public DisplayTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(DisplayWriteTest, PlacesTextAndCursor) {
  const WriteCase& c = GetParam();
  display.placeCursor(c.row, c.column);
  display.write(c.text);
  // Compares the first character only, which is enough to tell whether the line was ended before
  // the text began.
  EXPECT_EQ(cells(c.expectedRow, c.expectedColumn, 1), c.text.substr(0, 1));
  EXPECT_EQ(display.cursorRow(), c.cursorRow);
  EXPECT_EQ(display.cursorColumn(), c.cursorColumn);
}

// A text that does not fit in the rest of its row starts on a new one: abc at column 79 would need
// column 81, so it lands on row 6, while ab fits and leaves the cursor at 81. From column 1 a long
// text stays where it is and wraps, so 90 characters end at row 6, column 11. On row 29 the new
// line comes from a scroll, so the text still lands on row 29.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayWriteTest,
                         ::testing::Values(WriteCase{"FitsExactly", 5, 79, "ab", 5, 79, 5, 81},
                                           WriteCase{"TooLongEndsTheLineFirst", 5, 79, "abc", 6, 1, 6, 4},
                                           WriteCase{"LongTextFromColumnOneWraps", 5, 1,
                                                     std::string(80, 'x') + "0123456789", 5, 1, 6, 11},
                                           WriteCase{"EightyFromColumnOneStaysPastTheEnd", 7, 1,
                                                     std::string(80, 'y'), 7, 1, 7, 81},
                                           WriteCase{"LongTextOnRow29Scrolls", 29, 75, "0123456789", 29, 1,
                                                     29, 11},
                                           WriteCase{"RowThirtyIsWritable", 30, 1, "z", 30, 1, 30, 2}),
                         [](const auto& info) { return info.param.name; });

TEST_F(DisplayTest, PastTheEndThenEndLineMovesDownOneRowOnly) {
  display.placeCursor(5, 79);
  display.write("ab");
  EXPECT_EQ(cells(5, 79, 2), "ab");
  // The full row must not count as a line end of its own; otherwise the cursor would reach row 7
  // here.
  display.endLine();
  EXPECT_EQ(display.cursorRow(), 6);
  EXPECT_EQ(display.cursorColumn(), 1);
}

TEST_F(DisplayTest, NinetyCharactersContinueOnTheNextRow) {
  const std::string text = std::string(80, 'a') + "0123456789";
  display.placeCursor(5, 1);
  display.write(text);
  EXPECT_EQ(cells(5, 1, 80), std::string(80, 'a'));
  EXPECT_EQ(cells(6, 1, 10), "0123456789");
  // The cell after the last digit is still blank, so nothing more was carried over to the second
  // row.
  EXPECT_EQ(cells(6, 11, 1), " ");
}

TEST_F(DisplayTest, BlanksEraseLinesUnderThem) {
  fillRaster(5);
  display.placeCursor(15, 23);
  // 34 blanks from column 23 reach column 56, the range that the loop below checks.
  display.write(std::string(34, ' '));
  for (int column = 23; column <= 56; ++column) EXPECT_TRUE(cellIsBlack(15, column)) << column;
  // The two pixels touch the blanked range from outside: x = 175, y = 239 is the bottom right of
  // column 22, and x = 448, y = 224 is the top left of column 57.
  EXPECT_EQ(display.pixel(22 * 8 - 1, 15 * 16 - 1), 5);  // column 22 keeps its line
  EXPECT_EQ(display.pixel(56 * 8, 14 * 16), 5);          // and so does column 57
}

// Scrolling covers rows 1 to 29 and must move the grid and the raster together by one row, or 16
// pixels. The pixel at y = 35 therefore ends at y = 19, and its old place turns black because the
// empty row 4 has moved there.
TEST_F(DisplayTest, EndLineOnRow29ScrollsPixelsAndTextButNotRow30) {
  display.placeCursor(2, 1);
  display.write("second");
  display.placeCursor(29, 1);
  display.write("bottom");
  display.placeCursor(30, 1);
  display.write("status");
  display.setPixel(100, 2 * 16 + 3, 11);   // a line pixel on row 3 moves with the text
  display.setPixel(100, 16 * 29 + 3, 11);  // a pixel on row 30 stays
  // Any column of row 29 will do, since ending the line scrolls by the row and returns the cursor
  // to column 1.
  display.placeCursor(29, 10);
  display.endLine();
  EXPECT_EQ(display.cursorRow(), 29);
  EXPECT_EQ(display.cursorColumn(), 1);
  EXPECT_EQ(cells(1, 1, 6), "second");
  EXPECT_TRUE(cellShows(1, 1, 's', 15));
  EXPECT_EQ(cells(28, 1, 6), "bottom");
  EXPECT_EQ(cells(29, 1, 6), "      ");
  EXPECT_TRUE(cellIsBlack(29, 1));
  EXPECT_EQ(cells(30, 1, 6), "status");
  EXPECT_EQ(display.pixel(100, 16 + 3), 11);
  EXPECT_EQ(display.pixel(100, 2 * 16 + 3), 0);
  EXPECT_EQ(display.pixel(100, 16 * 29 + 3), 11);
}

TEST_F(DisplayTest, EndLineOnRow30ScrollsTheWindowAndKeepsRow30) {
  display.placeCursor(30, 1);
  display.write("status");
  display.placeCursor(2, 1);
  display.write("moves");
  display.placeCursor(30, 7);
  display.endLine();
  // The cursor goes up to row 29, because row 30 is outside the scrolling window and has no row
  // below it.
  EXPECT_EQ(display.cursorRow(), 29);
  EXPECT_EQ(cells(1, 1, 5), "moves");
  EXPECT_EQ(cells(30, 1, 6), "status");
}

TEST_F(DisplayTest, WriteLineOfEmptyTextOnlyMovesTheCursor) {
  display.placeCursor(4, 7);
  display.writeLine("");
  EXPECT_EQ(display.cursorRow(), 5);
  EXPECT_EQ(display.cursorColumn(), 1);
  EXPECT_TRUE(cellIsBlack(4, 7));
}

TEST_F(DisplayTest, ClearScreenKeepsTheColor) {
  display.setColor(9);
  display.placeCursor(30, 5);
  display.write("x");
  display.clearScreen();
  // Row 30 is cleared too, unlike with the form feed character, which leaves it alone.
  EXPECT_TRUE(cellIsBlack(30, 5));
  EXPECT_EQ(cells(30, 5, 1), " ");
  EXPECT_EQ(display.cursorRow(), 1);
  EXPECT_EQ(display.cursorColumn(), 1);
  display.write("q");
  EXPECT_TRUE(cellShows(1, 1, 'q', 9));
}

// One control code, the cell where the cursor starts, and the cell where it must end.
struct ControlCase {
  const char* name;
  uint8_t code;
  int row;
  int column;
  int cursorRow;
  int cursorColumn;
};

class DisplayControlTest : public DisplayTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(DisplayControlTest, MovesTheCursorAndDrawsNoGlyph) {
  const ControlCase& c = GetParam();
  display.setCursor(c.row, c.column);
  display.putChar(c.code);
  EXPECT_EQ(display.cursorRow(), c.cursorRow);
  EXPECT_EQ(display.cursorColumn(), c.cursorColumn);
  // Tab is left out because it writes blanks into cells; its effect on existing text has a test of
  // its own.
  if (c.code != 9) {
    EXPECT_TRUE(cellIsBlack(c.row, c.column > 80 ? 80 : c.column));
  }
}

// Tab stops are eight columns apart, so column 8 goes to 9, column 9 to 17, and column 75 to 81,
// past the end. The arrow codes do not scroll: on row 29 Down stays put, as does Right at column
// 80. Row 30 is closed off as well, so Up from it and Left from its first column do nothing,
// although Left wraps from row 5 to row 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayControlTest,
    ::testing::Values(
        ControlCase{"BellStays", 7, 5, 5, 5, 5}, ControlCase{"TabFromOne", 9, 5, 1, 5, 9},
        ControlCase{"TabFromEight", 9, 5, 8, 5, 9}, ControlCase{"TabFromNine", 9, 5, 9, 5, 17},
        ControlCase{"TabToPastTheEnd", 9, 5, 75, 5, 81}, ControlCase{"LineFeed", 10, 5, 5, 6, 1},
        ControlCase{"Home", 11, 5, 5, 1, 1}, ControlCase{"FormFeed", 12, 7, 7, 1, 1},
        ControlCase{"CarriageReturn", 13, 5, 5, 6, 1}, ControlCase{"Right", 28, 5, 5, 5, 6},
        ControlCase{"RightWraps", 28, 5, 80, 6, 1}, ControlCase{"RightStaysOnRow29", 28, 29, 80, 29, 80},
        ControlCase{"RightStaysOnRow30", 28, 30, 80, 30, 80}, ControlCase{"Left", 29, 5, 5, 5, 4},
        ControlCase{"LeftWraps", 29, 5, 1, 4, 80}, ControlCase{"LeftStaysOnRow1", 29, 1, 1, 1, 1},
        ControlCase{"LeftStaysOnRow30", 29, 30, 1, 30, 1}, ControlCase{"Up", 30, 5, 5, 4, 5},
        ControlCase{"UpStaysOnRow1", 30, 1, 5, 1, 5}, ControlCase{"UpStaysOnRow30", 30, 30, 5, 30, 5},
        ControlCase{"Down", 31, 5, 5, 6, 5}, ControlCase{"DownStaysOnRow29", 31, 29, 5, 29, 5},
        ControlCase{"DownStaysOnRow30", 31, 30, 5, 30, 5}),
    [](const auto& info) { return info.param.name; });

TEST_F(DisplayTest, BellBeepsAndTabPutsBlanks) {
  display.placeCursor(3, 1);
  display.write("abcdefg");
  display.placeCursor(3, 2);
  display.putChar(9);
  // The tab from column 2 writes blanks over columns 2 to 8, so only the a is left.
  EXPECT_EQ(cells(3, 1, 8), "a       ");
  EXPECT_EQ(display.cursorColumn(), 9);
  display.putChar(7);
  EXPECT_EQ(host.beeps, 1);
}

TEST_F(DisplayTest, FormFeedClearsTheTextWindowButNotRow30) {
  display.placeCursor(30, 1);
  display.write("kept");
  display.placeCursor(29, 1);
  display.write("gone");
  display.putChar(12);
  EXPECT_EQ(cells(29, 1, 4), "    ");
  EXPECT_TRUE(cellIsBlack(29, 1));
  EXPECT_EQ(cells(30, 1, 4), "kept");
}

TEST_F(DisplayTest, OtherLowCodesAreGlyphs) {
  display.placeCursor(1, 1);
  // Six codes advance the cursor by one cell each, from column 1 to 7; code 1 lands in column 2
  // and code 8 in column 4. Code 27 is drawn like the rest, so the display itself does not
  // interpret escape sequences.
  for (const uint8_t code : std::vector<uint8_t>{0, 1, 6, 8, 14, 27}) display.putChar(code);
  EXPECT_EQ(display.cursorColumn(), 7);
  EXPECT_TRUE(cellShows(1, 2, 1, 15));  // the smiling face
  EXPECT_TRUE(cellShows(1, 4, 8, 15));
}

TEST_F(DisplayTest, ControlCharactersInsideATextAct) {
  display.placeCursor(5, 1);
  // The carriage return inside the text acts as a line end, so cd starts in column 1 of the next
  // row and does not overwrite ab.
  display.write(std::string("ab\rcd"));
  EXPECT_EQ(cells(5, 1, 2), "ab");
  EXPECT_EQ(cells(6, 1, 2), "cd");
}

struct RangeCase {
  int row;
  int column;
  bool accepted;
};

TEST_F(DisplayTest, PlaceCursorChecksTheGrid) {
  for (const RangeCase c :
       {RangeCase{30, 1, true}, RangeCase{1, 80, true}, RangeCase{31, 1, false}, RangeCase{0, 5, false},
        RangeCase{5, 0, false}, RangeCase{5, 81, false}, RangeCase{-3, 5, false}}) {
    // Each pass starts from a known cell, so the check after a refused call can tell that the
    // cursor did not move.
    display.placeCursor(2, 2);
    if (c.accepted) {
      EXPECT_NO_THROW(display.placeCursor(c.row, c.column));
      EXPECT_EQ(display.cursorRow(), c.row);
    } else {
      try {
        display.placeCursor(c.row, c.column);
        ADD_FAILURE() << c.row << "," << c.column << " was accepted";
      } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.reason, ProgramEnd::Reason::RunTimeError);
        EXPECT_EQ(end.errorCode, error::kIllegalFunctionCall);
        EXPECT_EQ(display.cursorRow(), 2);  // the failing call changes nothing
      }
    }
  }
}

TEST_F(DisplayTest, SetColorChecksTheRange) {
  EXPECT_NO_THROW(display.setColor(15));
  // Colour 0 must be the last one accepted: the loop below expects it to be still in force after
  // each refusal.
  EXPECT_NO_THROW(display.setColor(0));
  for (const int color : {16, -1}) {
    try {
      display.setColor(color);
      ADD_FAILURE() << color << " was accepted";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.errorCode, error::kIllegalFunctionCall);
      EXPECT_EQ(display.currentColor(), 0);
    }
  }
}

TEST_F(DisplayTest, InvertCellTwiceRestoresIt) {
  display.placeCursor(3, 3);
  display.write("M");
  // The third argument limits the inversion to the lower half of the cell. A black pixel inverted
  // with colour 15 becomes 15, and the same call again brings back the old value.
  display.invertCell(3, 3, true, 15);
  EXPECT_EQ(display.pixel(16, 32), 0);        // upper half untouched
  EXPECT_EQ(display.pixel(16, 32 + 15), 15);  // lower half inverted
  display.invertCell(3, 3, true, 15);
  EXPECT_TRUE(cellShows(3, 3, 'M', 15));
}

// Hosts that show characters find the cursor in the frame and undo its inversion themselves.
TEST_F(DisplayTest, TheTextCursorIsShownInTheRasterAndTold) {
  using Shape = platform::TextCursor::Shape;
  display.placeCursor(3, 3);
  display.write("M");
  // With false the whole cell is marked and the frame reports FullCell; with true it is the lower
  // half and LowerHalf.
  display.showTextCursor(3, 3, false, 15);
  EXPECT_EQ(display.frame().cursor, (platform::TextCursor{Shape::FullCell, 3, 3, 15}));
  EXPECT_EQ(display.pixel(16, 32), 15);   // the whole cell inverted
  display.showTextCursor(3, 4, true, 7);  // moving it restores the cell it left
  EXPECT_TRUE(cellShows(3, 3, 'M', 15));
  EXPECT_EQ(display.frame().cursor, (platform::TextCursor{Shape::LowerHalf, 3, 4, 7}));
  // Column 4 is blank, so its inverted pixels show the cursor's own colour, 7, and turn to 0 again
  // when the cursor is hidden.
  EXPECT_EQ(display.pixel(24, 32 + 15), 7);
  display.hideTextCursor();
  EXPECT_EQ(display.frame().cursor.shape, Shape::None);
  EXPECT_EQ(display.pixel(24, 32 + 15), 0);
}

TEST_F(DisplayTest, PresentsOnlyWhenSomethingChanged) {
  display.present();
  // The count is taken after a first call, which clears any change still pending from the
  // construction of the display.
  const int presents = host.presents;
  display.present();
  EXPECT_EQ(host.presents, presents);
  display.write("x");
  display.present();
  EXPECT_EQ(host.presents, presents + 1);
}

}  // namespace
}  // namespace zan::console
