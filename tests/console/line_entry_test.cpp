// Line entry on a real display: the prompt and echo positions, the exclusive-or cursor, redrawing,
// refused answers and their rows, scrolling, type-ahead and break requests.
#include "console/line_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/run_time_error.h"
#include "platform/glyphs.h"
#include "tests/support/fake_host.h"

namespace zan::console {
namespace {

using platform::KeyEvent;
using platform::Keystroke;

// The first three codes are characters for typeCharacter and the next four are scan codes for
// typeExtended. All have the same type, so the compiler does not notice when they are passed to
// the wrong one.
constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kIns = 82;
constexpr uint8_t kDel = 83;
constexpr int kCellPixels = 8 * 16;

using CellPixels = std::array<uint8_t, kCellPixels>;

// Keeps a copy of the raster at every present, which happens each time line entry waits for a key.
class RecordingHost : public testing::FakeHost {
 public:
  void present(const platform::Frame& frame, int firstRow, int lastRow) override {
    FakeHost::present(frame, firstRow, lastRow);
    // The raster is copied because the display goes on drawing into it; a stored pointer would
    // show the latest picture for every wait.
    frames.emplace_back(frame.pixels, frame.pixels + platform::kRasterWidth * platform::kRasterHeight);
  }
  std::vector<std::vector<uint8_t>> frames;
};

CellPixels cellOf(const uint8_t* raster, int row, int column) {
  CellPixels cell{};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      cell[static_cast<size_t>(y * 8 + x)] =
          raster[((row - 1) * 16 + y) * platform::kRasterWidth + (column - 1) * 8 + x];
    }
  }
  return cell;
}

CellPixels glyphCell(uint8_t character, uint8_t color) {
  CellPixels cell{};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The highest bit of a glyph byte is the leftmost pixel, so the mask moves right as x grows.
      const bool on = (platform::kGlyphs[character][static_cast<size_t>(y)] & (0x80 >> x)) != 0;
      cell[static_cast<size_t>(y * 8 + x)] = on ? color : 0;
    }
  }
  return cell;
}

// A cell with the cursor over it: the whole cell, or its lower half, exclusive-ored with `color`.
CellPixels withCursor(CellPixels cell, bool lowerHalf, uint8_t color) {
  for (int i = lowerHalf ? kCellPixels / 2 : 0; i < kCellPixels; ++i) cell[static_cast<size_t>(i)] ^= color;
  return cell;
}

// Joins a real display, keyboard and line entry on the recording host. Tests queue the whole
// dialogue first and then call the read method, which takes the keys from the queue.
class LineEntryTest : public ::testing::Test {
 protected:
  std::string rowText(int row) const {
    std::string text;
    for (int column = 1; column <= 80; ++column) text += static_cast<char>(display.character(row, column));
    return text;
  }
  // The row's text from `column` on, without trailing blanks.
  std::string textAt(int row, int column) const {
    std::string text = rowText(row).substr(static_cast<size_t>(column - 1));
    // For a blank row the search returns npos, and adding 1 wraps it to 0, so the result is an
    // empty text.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  CellPixels cell(int row, int column) const { return cellOf(display.frame().pixels, row, column); }
  // With an empty text this queues Enter alone, which ends an entry whose keys were queued before.
  void typeLine(std::string_view text) {
    host.type(text);
    host.typeCharacter(kEnter);
  }
  std::pair<int, int> cursor() const { return {display.cursorRow(), display.cursorColumn()}; }

  RecordingHost host;
  Display display{host};
  Keyboard keyboard{host, display};
  LineEntry entry{display, keyboard};
};

TEST_F(LineEntryTest, PromptAndEchoFollowTheCursorInTheCurrentColor) {
  display.setColor(14);
  display.placeCursor(16, 36);
  typeLine("12");
  EXPECT_EQ(entry.readFigureAnswer(), 12);
  // The prompt takes the columns 36 and 37, so the first digit stands in column 38.
  EXPECT_EQ(rowText(16).substr(35, 5), "? 12 ");
  EXPECT_EQ(cell(16, 36), glyphCell('?', 14));
  EXPECT_EQ(cell(16, 38), glyphCell('1', 14));
  EXPECT_EQ(cell(16, 39), glyphCell('2', 14));
  EXPECT_EQ(cell(16, 40), CellPixels{});
  EXPECT_EQ(cursor(), std::make_pair(17, 1));
}

TEST_F(LineEntryTest, ALongLineContinuesOnTheNextRow) {
  // After the prompt in columns 70 and 71 nine cells are left, for "a" to "i"; the other eleven
  // letters go to row 17, and Enter moves on to row 18.
  display.placeCursor(16, 70);
  typeLine("abcdefghijklmnopqrst");
  EXPECT_EQ(entry.readTextAnswer(), "abcdefghijklmnopqrst");
  EXPECT_EQ(textAt(16, 70), "? abcdefghi");
  EXPECT_EQ(textAt(17, 1), "jklmnopqrst");
  EXPECT_EQ(cursor(), std::make_pair(18, 1));
}

TEST_F(LineEntryTest, APromptInColumn80PutsTheLineOnTheNextRow) {
  display.placeCursor(10, 80);
  typeLine("ab");
  EXPECT_EQ(entry.readTextAnswer(), "ab");
  EXPECT_EQ(display.character(10, 80), '?');
  // The prompt's blank no longer fits behind the question mark and wraps as well, so the answer
  // starts in column 2.
  EXPECT_EQ(textAt(11, 1), " ab");
  EXPECT_EQ(cursor(), std::make_pair(12, 1));
}

TEST_F(LineEntryTest, TheCursorIsAnExclusiveOrShownOnlyWhileWaiting) {
  display.setColor(14);
  display.placeCursor(5, 1);
  host.typeCharacter('a');
  host.typeExtended(kIns);
  host.typeCharacter('b');
  host.typeExtended(kHome);
  host.typeCharacter(kEnter);
  EXPECT_EQ(entry.readTextAnswer(), "ab");

  // There is one picture for each of the five keystrokes, each taken just before the key arrives.
  // The index in frames is therefore the number of keys already handled.
  ASSERT_EQ(host.frames.size(), 5u);
  const auto frameCell = [&](size_t wait, int column) { return cellOf(host.frames[wait].data(), 5, column); };
  const CellPixels blank{};
  // Before 'a': overwrite mode, the whole blank cell after the prompt.
  EXPECT_EQ(frameCell(0, 3), withCursor(blank, false, 14));
  // Before Ins: 'a' drawn plainly, the cursor moved on.
  EXPECT_EQ(frameCell(1, 3), glyphCell('a', 14));
  // The mark must have left column 3 completely: applying the exclusive or a second time restores
  // the glyph.
  EXPECT_EQ(frameCell(1, 4), withCursor(blank, false, 14));
  // Before 'b': insert mode shows the lower half only.
  EXPECT_EQ(frameCell(2, 4), withCursor(blank, true, 14));
  EXPECT_EQ(frameCell(3, 4), glyphCell('b', 14));
  EXPECT_EQ(frameCell(3, 5), withCursor(blank, true, 14));
  // Before Enter: Home left insert mode; the cursor over 'a' keeps the glyph visible, inverted.
  EXPECT_EQ(frameCell(4, 3), withCursor(glyphCell('a', 14), false, 14));
  EXPECT_EQ(frameCell(4, 5), blank);
  // Afterwards no cursor is left anywhere.
  EXPECT_EQ(cell(5, 3), glyphCell('a', 14));
  EXPECT_EQ(cell(5, 4), glyphCell('b', 14));
  EXPECT_EQ(cell(5, 5), blank);
}

TEST_F(LineEntryTest, EditsRedrawTheLineAndBlankDeletedCells) {
  // The line goes from "abcd" to "abc", then "bc", and with the two inserted letters to "XYbc". It
  // shrinks and grows again, so stale cells would show behind it.
  display.placeCursor(3, 1);
  host.type("abcd");
  host.typeCharacter(kBackspace);
  host.typeExtended(kHome);
  host.typeExtended(kDel);
  host.typeExtended(kIns);
  host.type("XY");
  typeLine("");
  EXPECT_EQ(entry.readTextAnswer(), "XYbc");
  EXPECT_EQ(textAt(3, 1), "? XYbc");
  EXPECT_EQ(cell(3, 6), glyphCell('c', 15));
  // The cursor stood in this cell after the "d" was typed, so it must have been restored to blank.
  EXPECT_EQ(cell(3, 7), CellPixels{});

  display.placeCursor(8, 1);
  host.type("abc");
  host.typeCharacter(27);  // Esc erases the line
  typeLine("z");
  EXPECT_EQ(entry.readTextAnswer(), "z");
  EXPECT_EQ(textAt(8, 1), "? z");
  // Columns 4 and 5 held "b" and "c" before Esc; the shorter new line does not cover them, so they
  // have to be blanked.
  EXPECT_EQ(cell(8, 4), CellPixels{});
  EXPECT_EQ(cell(8, 5), CellPixels{});
}

TEST_F(LineEntryTest, ControlCharactersAreEchoedAsGlyphs) {
  display.placeCursor(4, 10);
  // The codes 30 and 31 must show their glyphs and not act on the cursor, which the adjoining
  // cells and the final position confirm.
  typeLine("\x01\x1e\x1f\x04");
  EXPECT_EQ(entry.readTextAnswer(), "\x01\x1e\x1f\x04");
  EXPECT_EQ(cell(4, 12), glyphCell(1, 15));
  EXPECT_EQ(cell(4, 13), glyphCell(30, 15));
  EXPECT_EQ(cell(4, 14), glyphCell(31, 15));
  EXPECT_EQ(cell(4, 15), glyphCell(4, 15));
  EXPECT_EQ(cursor(), std::make_pair(5, 1));
}

struct RejectionCase {
  std::string firstAnswer;
  std::string message;  // empty for "Redo from start" alone
};

TEST_F(LineEntryTest, ARefusedFigureIsReportedBelowAndAskedAgain) {
  const RejectionCase cases[] = {
      {"abc", ""},
      {"1,000", ""},
      {"5 tanks", ""},
      {"2147483648", "Overflow"},
      {"40000%", "Type mismatch"},
      {"1.5&", "Type mismatch"},
  };
  for (const auto& [firstAnswer, message] : cases) {
    // Without clearing, the messages of the case before would still stand in the rows compared
    // below.
    display.clearScreen();
    display.placeCursor(16, 36);
    typeLine(firstAnswer);
    typeLine("5");
    EXPECT_EQ(entry.readFigureAnswer(), 5) << firstAnswer;
    EXPECT_EQ(textAt(16, 36), "? " + firstAnswer);
    EXPECT_EQ(textAt(17, 1), "");
    // Enter leaves the cursor on row 17, and each message starts with a line end, so row 17 stays
    // blank and the first message lands on row 18. A reason such as "Overflow", given for
    // 2147483648, which is one above the largest int32_t, pushes "Redo from start" down to row 19.
    const int redoRow = message.empty() ? 18 : 19;
    if (!message.empty()) {
      EXPECT_EQ(textAt(18, 1), message) << firstAnswer;
    }
    EXPECT_EQ(textAt(redoRow, 1), "Redo from start") << firstAnswer;
    EXPECT_EQ(textAt(redoRow + 1, 1), "? 5") << firstAnswer;
    EXPECT_EQ(cursor(), std::make_pair(redoRow + 2, 1)) << firstAnswer;
  }
}

TEST_F(LineEntryTest, AFigureThatDoesNotFitIsRefusedAsAnOverflow) {
  display.placeCursor(16, 36);
  typeLine("100");
  typeLine("99");
  // The number 100 is a valid figure, but the caller's test refuses it. The user then sees the
  // same messages as for a number that is too large for the type.
  EXPECT_EQ(entry.readFigureAnswer([](int32_t value) { return value < 100; }), 99);
  EXPECT_EQ(textAt(18, 1), "Overflow");
  EXPECT_EQ(textAt(19, 1), "Redo from start");
  EXPECT_EQ(textAt(20, 1), "? 99");
}

TEST_F(LineEntryTest, ARefusedTextIsAskedAgainUntilAccepted) {
  display.placeCursor(16, 23);
  // A comma outside quotes refuses the answer, and so does text after a closing quote. The third
  // answer is quoted as a whole, so its comma is kept, while the quotes and the blanks around them
  // are dropped.
  typeLine("Iron, Fist");
  typeLine("\"Iron\" Fist");
  typeLine("  \"Iron, Fist\"  ");
  EXPECT_EQ(entry.readTextAnswer(), "Iron, Fist");
  EXPECT_EQ(textAt(18, 1), "Redo from start");
  EXPECT_EQ(textAt(19, 1), "? \"Iron\" Fist");
  EXPECT_EQ(textAt(21, 1), "Redo from start");
  // The echo shows the answer as typed, with quotes and leading blanks; the two trailing blanks
  // are cut off by textAt.
  EXPECT_EQ(textAt(22, 1), "?   \"Iron, Fist\"");
}

TEST_F(LineEntryTest, The256thCharacterBeepsAndIsNotTaken) {
  display.placeCursor(1, 1);
  typeLine(std::string(256, 'x'));
  EXPECT_EQ(entry.readTextAnswer(), std::string(255, 'x'));
  EXPECT_EQ(host.beeps, 1);
  // "? " and 255 characters fill rows 1 to 3 and 17 cells of row 4.
  EXPECT_EQ(textAt(4, 1), std::string(17, 'x'));
  EXPECT_EQ(cursor(), std::make_pair(5, 1));
}

TEST_F(LineEntryTest, KeysWithoutAnActionBeep) {
  display.placeCursor(2, 1);
  host.typeCharacter('a');
  host.typeExtended(kUp);
  host.typeCharacter(7);
  host.typeExtended(59);  // F1 is silent
  typeLine("b");
  EXPECT_EQ(entry.readTextAnswer(), "ab");
  // Up and character 7 each beep once, and neither gets into the answer.
  EXPECT_EQ(host.beeps, 2);
}

TEST_F(LineEntryTest, ARefusedMenuAnswerOnRow28ScrollsTheScreenThreeTimes) {
  for (int row = 1; row <= 28; ++row) {
    display.placeCursor(row, 70);
    display.write("Row " + std::to_string(row));
  }
  // Row 30 lies below the scrolled area, so this text must stay while the rows above it move.
  display.placeCursor(30, 70);
  display.write("Row 30");
  display.placeCursor(28, 1);
  // Enter moves from row 28 to 29 without scrolling. The line end before the message, the one
  // after it and the Enter after "P" each scroll once, which carries the refused answer from row
  // 28 to row 25.
  typeLine("a,b");
  typeLine("P");
  EXPECT_EQ(entry.readTextAnswer(), "P");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(textAt(row, 70), "Row " + std::to_string(row + 3));
  // The comparison is cut to five characters because "Row 28" has moved along to the same row.
  EXPECT_EQ(textAt(25, 1).substr(0, 5), "? a,b");
  EXPECT_EQ(textAt(26, 1), "");
  EXPECT_EQ(textAt(27, 1), "Redo from start");
  EXPECT_EQ(textAt(28, 1), "? P");
  EXPECT_EQ(textAt(29, 1), "");
  EXPECT_EQ(textAt(30, 70), "Row 30");
  EXPECT_EQ(cursor(), std::make_pair(29, 1));
}

TEST_F(LineEntryTest, ALinePastRow29ScrollsAndStaysEditable) {
  display.placeCursor(30, 1);
  display.write("bottom");
  // The prompt fills the columns 60 and 61, so 19 characters fit on row 29 and the 20th scrolls
  // while the line is still being edited.
  display.placeCursor(29, 60);
  host.type("abcdefghijklmnopqrstuvwxyz0123");
  // Home has to find the line's start on row 28, where the scroll moved it. With the old row the
  // "Z" would be drawn in the wrong place.
  host.typeExtended(kHome);
  typeLine("Z");
  EXPECT_EQ(entry.readTextAnswer(), "Zbcdefghijklmnopqrstuvwxyz0123");
  // The 20th character scrolled the window once; Enter on row 29 scrolled it again.
  EXPECT_EQ(textAt(27, 60), "? Zbcdefghijklmnopqrs");
  EXPECT_EQ(textAt(28, 1), "tuvwxyz0123");
  EXPECT_EQ(textAt(29, 1), "");
  EXPECT_EQ(textAt(30, 1), "bottom");
  EXPECT_EQ(cursor(), std::make_pair(29, 1));
}

TEST_F(LineEntryTest, ALineEndingInColumn80OnRow29ShowsTheCursorOnTheNextRow) {
  display.placeCursor(29, 1);
  // Prompt and text fill the row's 80 cells exactly, so the cursor needs a cell on the next row
  // before Enter is pressed.
  host.type(std::string(78, 'x'));
  host.typeCharacter(kEnter);
  EXPECT_EQ(entry.readTextAnswer(), std::string(78, 'x'));
  // While waiting for Enter the line had moved up to row 28 and the cursor stood at row 29, column 1.
  EXPECT_EQ(cellOf(host.frames.back().data(), 29, 1), withCursor(CellPixels{}, false, 15));
  EXPECT_EQ(textAt(28, 1), "? " + std::string(78, 'x'));
  EXPECT_EQ(textAt(29, 1), "");
  // The line had already scrolled to make room for the cursor, so Enter does not scroll again and
  // the line stays on row 28.
  EXPECT_EQ(cursor(), std::make_pair(29, 1));
}

TEST_F(LineEntryTest, KeysTypedAheadAreReadFirst) {
  display.placeCursor(28, 1);
  host.arrived.push_back(testing::FakeHost::press(Keystroke{false, 'x'}));
  host.typeCharacter(kEnter);
  EXPECT_EQ(entry.readTextAnswer(), "x");
  EXPECT_EQ(textAt(28, 1), "? x");
  // The "x" had already arrived and was read without waiting; the single wait was for Enter.
  EXPECT_EQ(host.waits, 1);

  display.placeCursor(28, 1);
  // With Enter itself typed ahead, the entry ends with an empty answer and the number of waits
  // stays at 1.
  host.arrived.push_back(testing::FakeHost::press(Keystroke{false, kEnter}));
  EXPECT_EQ(entry.readTextAnswer(), "");
  EXPECT_EQ(host.waits, 1);
}

TEST_F(LineEntryTest, CtrlCEndsTheEntryAfterTheTypedCharacters) {
  display.placeCursor(16, 23);
  for (const uint8_t code : {uint8_t{'a'}, uint8_t{'b'}, uint8_t{kCtrlC}, uint8_t{'z'}}) {
    // All four keys are there before the entry starts, so the break is found among typed-ahead
    // keys and not during a wait.
    host.arrived.push_back(testing::FakeHost::press(Keystroke{false, code}));
  }
  try {
    entry.readTextAnswer();
    FAIL() << "the entry returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, ProgramEnd::Reason::Break);
  }
  // The characters before Ctrl+C are echoed before the entry ends, and the cursor stays behind
  // them at 23 + 2 + 2 = 27.
  EXPECT_EQ(textAt(16, 23), "? ab");
  EXPECT_EQ(cursor(), std::make_pair(16, 27));
  // The "z" behind Ctrl+C is discarded and does not remain for a later read.
  EXPECT_FALSE(keyboard.takeKeystroke().has_value());
  EXPECT_EQ(host.waits, 0);
}

TEST_F(LineEntryTest, ABreakRequestDuringTheWaitEndsTheEntry) {
  display.placeCursor(16, 36);
  host.type("1234");
  // Home separates the editing position, column 38, from the end of the line, column 42, so the
  // checks below can tell which one the display's cursor takes.
  host.typeExtended(kHome);
  host.events.push_back(KeyEvent{KeyEvent::Kind::Break, std::nullopt});
  EXPECT_THROW(entry.readFigureAnswer(), ProgramEnd);
  // The cursor mark is gone and the display's cursor stands after the last character, not at Home.
  EXPECT_EQ(cell(16, 38), glyphCell('1', 15));
  // The end sequence writes "*Break*" at the display's cursor; left at Home it would overwrite the
  // answer.
  EXPECT_EQ(cursor(), std::make_pair(16, 42));
}

TEST_F(LineEntryTest, ABreakRequestMadeBeforeTheEntryTakesEffectAtOnce) {
  host.arrived.push_back(testing::FakeHost::press(Keystroke{false, 'q'}));
  host.arrived.push_back(KeyEvent{KeyEvent::Kind::Break, std::nullopt});
  // The keyboard takes in the request before the entry exists, so the entry must find it there
  // without waiting for a new event.
  keyboard.takeArrivedEvents();
  display.placeCursor(16, 36);
  EXPECT_THROW(entry.readFigureAnswer(), ProgramEnd);
  // The prompt is still written, but the "q" typed before the request is neither echoed nor kept.
  EXPECT_EQ(textAt(16, 36), "?");
  EXPECT_EQ(cursor(), std::make_pair(16, 38));
  EXPECT_FALSE(keyboard.takeKeystroke().has_value());
  EXPECT_EQ(host.waits, 0);
}

TEST_F(LineEntryTest, ClosingTheWindowWhileWaitingTakesTheCursorAway) {
  display.placeCursor(16, 36);
  host.type("7");
  host.events.push_back(KeyEvent{KeyEvent::Kind::Close, std::nullopt});
  EXPECT_THROW(entry.readFigureAnswer(), ProgramEnd);
  // After the "7" in column 38 the cursor mark stood in column 39; it must be removed on this way
  // out too, although the entry ends by an exception.
  EXPECT_EQ(cell(16, 39), CellPixels{});
}

}  // namespace
}  // namespace zan::console
