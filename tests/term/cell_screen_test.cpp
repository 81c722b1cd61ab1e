// The screen in character cells, read back through a small terminal: every cell as the classifier
// sees it, only changed cells written again, the cursor without its exclusive-or, the origin,
// the colour depths, the Linux console and the text-only mode.
#include "platform/term/cell_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/line_drawing.h"
#include "platform/cp437.h"
#include "platform/glyphs.h"
#include "platform/term/linux_console.h"
#include "tests/support/fake_host.h"
#include "tests/term/test_terminal.h"

namespace zan::platform::term {
namespace {

using testing::TermCell;
using testing::TermColor;
using testing::TestTerminal;

TermColor direct(uint8_t color) {
  return {TermColor::Kind::Direct, paletteRgb(color), 0};
}

// How a terminal should show the cells: the classifier's looks with `shapes`, in the colours of
// `depth` (24-bit, or the Linux console's with its backgrounds).
struct Expected {
  BlockShapes shapes = BlockShapes::Sextants;
  ColorDepth depth = ColorDepth::Direct;
};

class TermCellScreenTest : public ::testing::Test {
 protected:
  // Lines in every colour but black and dark grey, under a few rows of text.
  void drawIntroLike() {
    std::mt19937 random(13);
    std::uniform_int_distribution<int> x(0, kRasterWidth - 1);
    std::uniform_int_distribution<int> y(0, kRasterHeight - 1);
    std::uniform_int_distribution<int> color(1, 15);
    for (int line = 0; line < 100; ++line) {
      int c = color(random);
      if (c == 8) c = 7;
      display_.setColor(c);
      graphics_.drawLine(static_cast<float>(x(random)), static_cast<float>(y(random)),
                         static_cast<float>(x(random)), static_cast<float>(y(random)));
    }
    const char* rows[] = {"ZAN Tank Calculator", "How many tanks does an attack need?", "Press any key"};
    int row = 12;
    for (const char* text : rows) {
      display_.setColor(row == 12 ? 14 : 15);
      display_.placeCursor(row, 40 - static_cast<int>(std::string(text).size()) / 2);
      display_.write(text);
      row += 2;
    }
  }

  // Every cell of the terminal (at `origin`) shows what the classifier makes of the raster's cell.
  void expectTerminalShowsRaster(const TestTerminal& terminal, ScreenOrigin origin = {},
                                 Expected expected = {}) {
    const CellClassifier classifier(platform::kGlyphs, expected.shapes);
    const auto colorOf = [&expected](uint8_t color) {
      return expected.depth == ColorDepth::LinuxConsole
                 ? TermColor{TermColor::Kind::Ansi, {}, ansiColor(color)}
                 : direct(color);
    };
    const Frame frame = display_.frame();
    int wrong = 0;
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < kTextColumns; ++column) {
        CellPixels pixels;
        for (int y = 0; y < kCellHeight; ++y) {
          for (int x = 0; x < kCellWidth; ++x) {
            pixels[static_cast<size_t>(y * kCellWidth + x)] =
                frame.pixels[(row * kCellHeight + y) * kRasterWidth + column * kCellWidth + x];
          }
        }
        const uint8_t code = frame.text[row * kTextColumns + column];
        CellLook wanted = classifier.classify(pixels, code);
        if (expected.depth == ColorDepth::LinuxConsole)
          wanted = withConsoleBackground(wanted, kCp437ToUnicode[code]);
        const TermCell& shown = terminal.cell(origin.row + row, origin.column + column);
        const bool right =
            shown.character == wanted.character &&
            (wanted.foreground == kAnyColor || shown.foreground == colorOf(wanted.foreground)) &&
            (wanted.background == kAnyColor || shown.background == colorOf(wanted.background));
        if (!right && ++wrong <= 5) ADD_FAILURE() << "cell " << row + 1 << ", " << column + 1;
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  zan::testing::FakeHost host_;
  console::Display display_{host_};
  console::Graphics graphics_{display_};
  CellScreen screen_{platform::kGlyphs, CellMode::Picture, ColorDepth::Direct};
  TestTerminal terminal_{kTextColumns, kTextRows, {}};
};

TEST_F(TermCellScreenTest, AWholeScreenIsEveryCellAndTheSameFrameAgainIsNothing) {
  drawIntroLike();
  terminal_.write(screen_.update(display_.frame()));
  expectTerminalShowsRaster(terminal_);
  EXPECT_EQ(terminal_.charactersWritten, kTextColumns * kTextRows);
  EXPECT_EQ(terminal_.cell(11, 30).character, U'Z');
  EXPECT_EQ(terminal_.cell(11, 30).foreground, direct(14));
  EXPECT_FALSE(terminal_.cursorVisible);
  EXPECT_EQ(screen_.update(display_.frame()), "");
}

// Blanks keep whatever foreground is set, so two rows of text on black need two SGRs in all.
TEST_F(TermCellScreenTest, ColoursAreSetOnlyWhereTheyChange) {
  display_.setColor(14);
  display_.placeCursor(1, 1);
  display_.write("Hello world");
  display_.setColor(12);
  display_.placeCursor(2, 70);
  display_.write("Again");
  const std::string bytes = screen_.update(display_.frame());
  std::vector<std::string> sgrs;
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    const size_t end = bytes.find_first_of("HCmlhq", at + 2);
    if (bytes[end] == 'm') sgrs.push_back(bytes.substr(at, end + 1 - at));
  }
  EXPECT_EQ(sgrs, (std::vector<std::string>{"\x1b[38;2;255;255;85;48;2;0;0;0m", "\x1b[38;2;255;85;85m"}));
}

TEST_F(TermCellScreenTest, OnlyChangedCellsAreWrittenAgain) {
  drawIntroLike();
  terminal_.write(screen_.update(display_.frame()));
  const struct {
    const char* what;
    void (*change)(console::Display&, console::Graphics&);
    int mostCharacters;
    size_t mostBytes;
  } cases[] = {
      {"one letter",
       [](console::Display& display, console::Graphics&) {
         display.setColor(12);
         display.drawGlyph(20, 7, 'Q');
       },
       1, 64},
      {"two letters apart",
       [](console::Display& display, console::Graphics&) {
         display.setColor(15);
         display.drawGlyph(3, 3, 'a');
         display.drawGlyph(3, 9, 'b');
       },
       2, 96},
      {"a short line across four cells",
       [](console::Display& display, console::Graphics& graphics) {
         display.setColor(11);
         graphics.drawLine(100, 5, 123, 5);
       },
       4, 160},
  };
  for (const auto& c : cases) {
    c.change(display_, graphics_);
    const std::string bytes = screen_.update(display_.frame());
    const int before = terminal_.charactersWritten;
    terminal_.write(bytes);
    EXPECT_GE(terminal_.charactersWritten - before, 1) << c.what;
    EXPECT_LE(terminal_.charactersWritten - before, c.mostCharacters) << c.what;
    EXPECT_LE(bytes.size(), c.mostBytes) << c.what;
    expectTerminalShowsRaster(terminal_);
    EXPECT_EQ(screen_.update(display_.frame()), "") << c.what;
  }
}

// Random changes, each followed by an update: the terminal always shows the raster, and no more
// cells are written than changed.
TEST_F(TermCellScreenTest, AnySequenceOfChangesKeepsTheTerminalRight) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> row(1, kTextRows);
  std::uniform_int_distribution<int> column(1, kTextColumns);
  std::uniform_int_distribution<int> color(0, 15);
  std::uniform_int_distribution<int> code(0, 255);
  for (int step = 0; step < 60; ++step) {
    const int changes = step % 5;
    for (int i = 0; i < changes; ++i) {
      display_.setColor(color(random));
      if (i % 2 == 0) {
        display_.drawGlyph(row(random), column(random), static_cast<uint8_t>(code(random)));
      } else {
        graphics_.drawLine(static_cast<float>(column(random) * 8), static_cast<float>(row(random) * 16),
                           static_cast<float>(column(random) * 8), static_cast<float>(row(random) * 16));
      }
    }
    if (step == 30) display_.scrollTextWindow(3);
    terminal_.write(screen_.update(display_.frame()));
  }
  expectTerminalShowsRaster(terminal_);
}

TEST_F(TermCellScreenTest, TheCursorCellIsShownWithoutTheExclusiveOr) {
  drawIntroLike();
  display_.setColor(14);
  display_.drawGlyph(5, 10, 'A');
  terminal_.write(screen_.update(display_.frame()));

  // Line entry's cursor: an exclusive-or with the current colour, the whole cell in overwrite mode.
  display_.showTextCursor(5, 10, false, 14);
  std::string bytes = screen_.update(display_.frame());
  terminal_.write(bytes);
  EXPECT_EQ(terminal_.cell(4, 9).character, U'A');
  EXPECT_EQ(terminal_.cell(4, 9).foreground, direct(14));
  EXPECT_EQ(terminal_.cell(4, 9).background, direct(0));
  EXPECT_EQ(terminal_.charactersWritten, kTextColumns * kTextRows) << "the cell itself did not change";
  EXPECT_EQ(bytes, "\x1b[5;10H\x1b[2 q\x1b[?25h");
  EXPECT_TRUE(terminal_.cursorVisible);
  EXPECT_EQ(terminal_.cursorShape, 2);

  // Insert mode: the lower half, shown as an underline.
  display_.showTextCursor(5, 10, true, 14);
  bytes = screen_.update(display_.frame());
  terminal_.write(bytes);
  EXPECT_EQ(bytes, "\x1b[4 q");
  EXPECT_EQ(terminal_.cell(4, 9).character, U'A');
  EXPECT_EQ(terminal_.cursorShape, 4);

  // The cursor gone: the cell as it was, the terminal's cursor hidden.
  display_.hideTextCursor();
  bytes = screen_.update(display_.frame());
  terminal_.write(bytes);
  EXPECT_EQ(bytes, "\x1b[?25l");
  expectTerminalShowsRaster(terminal_);
}

// A blank under the cursor takes the colour the exclusive-or would give it as its foreground, so a
// cursor drawn in inverse video looks as it does in the raster: here the interpreter's cursor.
TEST_F(TermCellScreenTest, ABlankUnderTheCursorTakesTheCursorColourInFront) {
  display_.setColor(4);
  display_.drawGlyph(30, 2, 'x');
  terminal_.write(screen_.update(display_.frame()));
  display_.showTextCursor(30, 3, true, 7);
  terminal_.write(screen_.update(display_.frame()));
  EXPECT_EQ(terminal_.cell(29, 2).character, U' ');
  EXPECT_EQ(terminal_.cell(29, 2).foreground, direct(7));
  EXPECT_EQ(terminal_.cell(29, 2).background, direct(0));
  EXPECT_EQ(terminal_.cursorRow, 29);
  EXPECT_EQ(terminal_.cursorColumn, 2);
}

// Typing at a prompt: the letter drawn where the cursor was, the cursor one cell on.
TEST_F(TermCellScreenTest, ATypedKeyCostsAFewBytes) {
  drawIntroLike();
  display_.setColor(15);
  display_.placeCursor(20, 10);
  display_.write("Empire? ");
  display_.showTextCursor(20, 18, false, 15);
  terminal_.write(screen_.update(display_.frame()));

  display_.hideTextCursor();
  display_.drawGlyph(20, 18, 'N');
  display_.showTextCursor(20, 19, false, 15);
  const std::string bytes = screen_.update(display_.frame());
  terminal_.write(bytes);
  EXPECT_EQ(terminal_.cell(19, 17).character, U'N');
  EXPECT_EQ(terminal_.cursorColumn, 18);
  EXPECT_LE(bytes.size(), 100u);
}

TEST_F(TermCellScreenTest, TheScreenSitsAtItsOrigin) {
  TestTerminal wide(100, 40, {});
  drawIntroLike();
  screen_.setOrigin({5, 10});
  wide.write(screen_.update(display_.frame()));
  expectTerminalShowsRaster(wide, {5, 10});
  display_.showTextCursor(30, 80, false, 15);
  wide.write(screen_.update(display_.frame()));
  EXPECT_EQ(wide.cursorRow, 34);
  EXPECT_EQ(wide.cursorColumn, 89);
  for (int row = 0; row < 40; ++row) {
    for (int column = 0; column < 100; ++column) {
      const bool inside = row >= 5 && row < 35 && column >= 10 && column < 90;
      if (!inside) {
        ASSERT_EQ(wide.cell(row, column).character, U' ') << row << ", " << column;
      }
    }
  }
}

TEST_F(TermCellScreenTest, InvalidateWritesEverythingAgain) {
  drawIntroLike();
  const std::string first = screen_.update(display_.frame());
  screen_.invalidate();
  EXPECT_EQ(screen_.update(display_.frame()), first);
}

TEST_F(TermCellScreenTest, FewerColoursAsTheTerminalTakesThem) {
  display_.setColor(14);
  display_.drawGlyph(1, 1, 'A');
  display_.invertCell(1, 2, false, 1);  // a cell of colour 1
  const struct {
    ColorDepth depth;
    TermColor letterForeground;
    TermColor letterBackground;
    TermColor blueBackground;
  } cases[] = {
      {ColorDepth::Indexed256,
       {TermColor::Kind::Indexed, {}, 227},
       {TermColor::Kind::Indexed, {}, 16},
       {TermColor::Kind::Indexed, {}, 19}},
      {ColorDepth::Ansi16,
       {TermColor::Kind::Ansi, {}, 11},
       {TermColor::Kind::Ansi, {}, 0},
       {TermColor::Kind::Ansi, {}, 4}},
  };
  for (const auto& c : cases) {
    CellScreen screen(platform::kGlyphs, CellMode::Picture, c.depth);
    TestTerminal terminal(kTextColumns, kTextRows, {});
    terminal.write(screen.update(display_.frame()));
    EXPECT_EQ(terminal.cell(0, 0).character, U'A');
    EXPECT_EQ(terminal.cell(0, 0).foreground, c.letterForeground);
    EXPECT_EQ(terminal.cell(0, 0).background, c.letterBackground);
    EXPECT_EQ(terminal.cell(0, 1).background, c.blueBackground);
  }
}

// The Linux console: half blocks, its eight backgrounds, its colours and cursor shapes, read the way
// it reads them. A bright yellow strip crossed by a blue line makes cells whose background would
// be bright: they are turned round, yellow in front; dark brown text after it is not left bright.
TEST_F(TermCellScreenTest, TheLinuxConsoleGetsOnlyWhatItShows) {
  for (int column = 5; column <= 12; ++column) display_.invertCell(25, column, false, 14);
  display_.setColor(1);
  graphics_.drawLine(32, 24 * 16 + 3, 103, 24 * 16 + 3);
  display_.setColor(6);
  display_.placeCursor(27, 2);
  display_.write("dark after bright");
  CellScreen screen(platform::kGlyphs, CellMode::Picture, ColorDepth::LinuxConsole, BlockShapes::HalfBlocks);
  TestTerminal console(kTextColumns, kTextRows, {});
  console.linuxConsole = true;
  console.write(screen.update(display_.frame()));
  EXPECT_EQ(console.cell(24, 8).character, U'\u2584');
  EXPECT_EQ(console.cell(24, 8).foreground, (TermColor{TermColor::Kind::Ansi, {}, 11}));
  EXPECT_EQ(console.cell(24, 8).background, (TermColor{TermColor::Kind::Ansi, {}, 4}));
  EXPECT_EQ(console.cell(24, 5).character, U'\u2584');
  EXPECT_EQ(console.cell(26, 1).character, U'd');
  EXPECT_EQ(console.cell(26, 1).foreground, (TermColor{TermColor::Kind::Ansi, {}, 3}));

  // Lines all over: every cell as the half blocks and the console's backgrounds make it, and only
  // characters of code page 437.
  drawIntroLike();
  console.write(screen.update(display_.frame()));
  expectTerminalShowsRaster(console, {}, {BlockShapes::HalfBlocks, ColorDepth::LinuxConsole});
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const char32_t c = console.cell(row, column).character;
      ASSERT_TRUE(cp437FromUnicode(c) || c == U' ')
          << row << ", " << column << ": U+" << std::hex << uint32_t(c);
    }
  }

  // Line entry's cursor in its two shapes.
  display_.showTextCursor(27, 19, false, 6);
  console.write(screen.update(display_.frame()));
  EXPECT_EQ(console.consoleCursorType, 6);
  display_.hideTextCursor();
  display_.showTextCursor(27, 19, true, 6);
  console.write(screen.update(display_.frame()));
  EXPECT_EQ(console.consoleCursorType, 4);
  EXPECT_TRUE(console.cursorVisible);
}

TEST_F(TermCellScreenTest, TextModeShowsTheTextGridAlone) {
  drawIntroLike();
  display_.setColor(9);
  display_.drawGlyph(2, 2, 1);  // ☺
  display_.drawGlyph(2, 3, 0);
  CellScreen screen(platform::kGlyphs, CellMode::Text, ColorDepth::Direct);
  const std::string bytes = screen.update(display_.frame());
  EXPECT_EQ(bytes.find("\x1b[38"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[48"), std::string::npos);
  terminal_.write(bytes);
  const Frame frame = display_.frame();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const TermCell& cell = terminal_.cell(row, column);
      ASSERT_EQ(cell.character, kCp437ToUnicode[frame.text[row * kTextColumns + column]])
          << row << ", " << column;
      ASSERT_EQ(cell.foreground, TermColor{});
      ASSERT_EQ(cell.background, TermColor{});
    }
  }
  EXPECT_EQ(terminal_.cell(1, 1).character, U'\u263A');
  // Lines drawn over the screen change no text.
  graphics_.drawLine(0, 0, 639, 479);
  EXPECT_EQ(screen.update(display_.frame()), "");
}

TEST_F(TermCellScreenTest, TextModeOnAClearedTerminalWritesOnlyTheText) {
  drawIntroLike();
  display_.placeCursor(20, 10);
  display_.write("A  B     C");
  CellScreen screen(platform::kGlyphs, CellMode::Text, ColorDepth::Direct);
  screen.cleared();
  // (The test terminal starts cleared, as the host leaves the terminal before the first frame.)
  const std::string bytes = screen.update(display_.frame());
  terminal_.write(bytes);
  const Frame frame = display_.frame();
  size_t characters = 0;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const uint8_t code = frame.text[row * kTextColumns + column];
      ASSERT_EQ(terminal_.cell(row, column).character, kCp437ToUnicode[code]) << row << ", " << column;
      if (code != ' ' && code != 0) ++characters;
    }
  }
  // The blanks the clear left are not written again: two between A and B are cheaper as blanks
  // than a cursor move, five between B and C are skipped.
  EXPECT_NE(bytes.find("A  B\x1b[5CC"), std::string::npos);
  // Beside the characters: a cursor move for each of the four rows, the cursor hidden and placed.
  EXPECT_LT(bytes.size(), characters + 64) << bytes;
}

}  // namespace
}  // namespace zan::platform::term
