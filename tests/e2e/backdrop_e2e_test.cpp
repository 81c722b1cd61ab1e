// The backdrops of a run as zan-headless shows them: the intro's lines around its texts, the texts
// in the last line's colour, and the next backdrops behind the entry screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/line_drawing.h"
#include "console/random_generator.h"
#include "tests/e2e/headless_run.h"
#include "tests/support/fake_host.h"

namespace zan::testing {
namespace {

// Compares screens captured from a headless run, pixel by pixel, with backdrops worked out in the
// test. A fresh RandomGenerator yields lists of lines, these are drawn on a separate display, and
// the picture is held against a snapshot everywhere except in the text cells. The generator
// carries its state from one backdrop to the next, so the lists must be requested in the order the
// program shows them. A few literal lines and pixels check the result without relying on those
// lists.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Line {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0, color = 0;
};

// The lines of the next backdrop, worked out from the generator's states in integers.
std::vector<Line> nextBackdropLines(console::RandomGenerator& generator) {
  // Steps the generator once and scales its state by n / 2^24. A state of 8388608 with n = 640
  // gives 5368709120 >> 24 = 320, and a state below 2^24 gives a value from 0 to n - 1. That
  // product does not fit in 32 bits, hence the 64-bit n.
  const auto scaled = [&](uint64_t n) {
    generator.nextRandom();
    return static_cast<int>((generator.state() * n) >> 24);
  };
  std::vector<Line> lines;
  while (lines.size() < 100) {
    Line line;
    // The order of these five draws is part of the result: swapping two of them would pair the
    // values with the wrong states.
    line.x1 = scaled(640);
    line.y1 = scaled(480);
    line.x2 = scaled(640);
    line.y2 = scaled(480);
    line.color = scaled(15);
    // Colours here run from 0 to 14. A candidate in 0 or 8 is dropped but has already used up five
    // draws, so 100 kept lines can take more than 500 steps.
    if (line.color != 0 && line.color != 8) lines.push_back(line);
  }
  return lines;
}

std::vector<uint8_t> pictureOf(const std::vector<Line>& lines) {
  FakeHost host;
  console::Display display(host);
  console::Graphics graphics(display);
  for (const Line& line : lines) {
    display.setColor(line.color);
    graphics.drawLine(static_cast<float>(line.x1), static_cast<float>(line.y1), static_cast<float>(line.x2),
                      static_cast<float>(line.y2));
  }
  // Copies the 640 * 480 = 307200 pixels out, because the display ends with this function.
  return {display.raster(), display.raster() + kWidth * kHeight};
}

// Text cells the comparison leaves out: row, first column, last column.
struct Cells {
  int row = 0;
  int first = 0;
  int last = 0;
};

// Maps a pixel to its text cell, 8 wide and 16 high and counted from 1, then looks for a range
// holding it. Pixel (370, 138) falls in row 138 / 16 + 1 = 9 and column 370 / 8 + 1 = 47. Both
// ends of a range count as covered.
bool covered(const std::vector<Cells>& cells, int x, int y) {
  const int row = y / 16 + 1;
  const int column = x / 8 + 1;
  for (const Cells& c : cells) {
    if (c.row == row && column >= c.first && column <= c.last) return true;
  }
  return false;
}

::testing::AssertionResult showsPictureAround(const Snapshot& snapshot, const std::vector<uint8_t>& picture,
                                              const std::vector<Cells>& cells) {
  int wrong = 0;
  std::string first;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (covered(cells, x, y)) continue;
      const uint8_t expected = picture[static_cast<size_t>(y * kWidth + x)];
      if (snapshot.pixel(x, y) == expected) continue;
      // Every mismatch is counted but only the first is described, so a wholly wrong picture still
      // gives a short message.
      if (wrong++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " +
                std::to_string(snapshot.pixel(x, y)) + ", not " + std::to_string(expected);
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ from the backdrop; first " << first;
}

// A backdrop's last line lies over all the others: wherever nothing covers it, it shows whole.
::testing::AssertionResult showsLastLine(const Snapshot& snapshot, const Line& line,
                                         const std::vector<Cells>& cells) {
  FakeHost host;
  console::Display display(host);
  console::Graphics graphics(display);
  display.setColor(line.color);
  graphics.drawLine(static_cast<float>(line.x1), static_cast<float>(line.y1), static_cast<float>(line.x2),
                    static_cast<float>(line.y2));
  int shown = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The line drawn alone serves as a mask: a pixel still 0 is not part of it. This needs a
      // line colour other than 0.
      if (display.pixel(x, y) == 0 || covered(cells, x, y)) continue;
      if (snapshot.pixel(x, y) != line.color) {
        return ::testing::AssertionFailure()
               << "(" << x << ", " << y << ") has colour " << int{snapshot.pixel(x, y)};
      }
      ++shown;
    }
  }
  // Without this floor, a line hidden almost entirely behind text would pass with hardly a pixel
  // compared.
  if (shown < 100)
    return ::testing::AssertionFailure() << "only " << shown << " pixels of the line are clear";
  return ::testing::AssertionSuccess();
}

// The cells of a text that starts with a blank at `column` and ends with one blank.
Cells textCells(const Snapshot& snapshot, int row, int column) {
  int last = column;
  // Goes on to column 80 instead of stopping at the first blank, so gaps between words stay inside
  // the range. A text from column 25 whose last letter is in column 50 gives 25 to 51.
  for (int c = column; c <= 80; ++c) {
    if (snapshot.text(row, c, 1) != " ") last = c;
  }
  return {row, column, last + 1};
}

TEST(BackdropEndToEndTest, TheIntroShowsTheFirstBackdropAroundTextsInItsLastColour) {
  const HeadlessRun run = runHeadless("{snap intro}x");
  const Snapshot intro = run.snapshot("intro");

  std::vector<Cells> texts = {{5, 11, 68}, {6, 7, 71}, {7, 7, 74}, {8, 11, 68}};
  EXPECT_TRUE(showsText(intro, 5, 11, " This program calculates how many tanks you would need to ", 9));
  EXPECT_TRUE(showsText(intro, 6, 7, " successfully invade and defeat an opponent in ZAN.  If you find ", 9));
  EXPECT_TRUE(
      showsText(intro, 7, 7, " this utility useful I hope you would contribute $5 to it's author. ", 9));
  EXPECT_TRUE(showsText(intro, 8, 11, " Contributions, questions and comments should be sent to: ", 9));
  // Only the first element spells out std::pair; it fixes the type of the list, so the others can
  // be bare braces.
  for (const auto& [row, column] :
       {std::pair{10, 25}, {11, 25}, {12, 25}, {13, 35}, {17, 3}, {18, 5}, {20, 17}, {21, 21}}) {
    const Cells cells = textCells(intro, row, column);
    texts.push_back(cells);
    EXPECT_EQ(intro.inkColors(row, column, static_cast<size_t>(cells.last - column + 1)),
              std::vector<uint8_t>{9})
        << "row " << row;
  }

  console::RandomGenerator generator;
  const std::vector<Line> lines = nextBackdropLines(generator);
  EXPECT_TRUE(showsPictureAround(intro, pictureOf(lines), texts));

  EXPECT_TRUE(showsLastLine(intro, Line{581, 453, 418, 6, 9}, texts));
  // The first line's steep start, (370, 138) on, lies clear of the texts.
  for (const auto& [x, y] : {std::pair{370, 138}, {371, 139}, {372, 140}, {372, 141}, {373, 142}}) {
    EXPECT_EQ(intro.pixel(x, y), 4) << x << "," << y;
  }
}

TEST(BackdropEndToEndTest, EachEntryScreenDrawsTheNextBackdrop) {
  // The x leaves the intro, the name and figures complete one entry, and N leads to a fresh entry
  // screen, so the snapshots fall on the second and third backdrops.
  const HeadlessRun run = runHeadless(
      "x{snap second}Northland{Enter}1000000{Enter}250{Enter}40025{Enter}1250{Enter}300{Enter}2000{Enter}"
      "N{Enter}{snap third}");
  const Snapshot second = run.snapshot("second");
  const Snapshot third = run.snapshot("third");
  // The name prompt, and "? " with the cursor cell after it.
  const std::vector<Cells> prompt = {{15, 34, 46}, {16, 23, 25}};
  for (const Snapshot* shot : {&second, &third}) {
    EXPECT_TRUE(showsText(*shot, 15, 34, " Empire Name ", 15));
    EXPECT_TRUE(showsText(*shot, 16, 23, "? ", 15));
  }

  console::RandomGenerator generator;
  // Called only to move the generator past the intro's backdrop; without it both comparisons would
  // be one picture behind.
  nextBackdropLines(generator);
  const std::vector<Line> secondLines = nextBackdropLines(generator);
  const std::vector<Line> thirdLines = nextBackdropLines(generator);
  EXPECT_TRUE(showsPictureAround(second, pictureOf(secondLines), prompt));
  EXPECT_TRUE(showsPictureAround(third, pictureOf(thirdLines), prompt));
  // If the generator repeated itself, both comparisons above would still agree with the program;
  // this one would not.
  EXPECT_NE(second.pixels, third.pixels);
  EXPECT_TRUE(showsLastLine(second, Line{405, 77, 580, 177, 12}, prompt));
  // The second backdrop's first line, (617, 4) to (610, 35) in colour 4, starts clear of all others.
  EXPECT_EQ(second.pixel(617, 4), 4);
}

}  // namespace
}  // namespace zan::testing
