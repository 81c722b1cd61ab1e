// Cells as characters: every glyph in several colour pairs, the text grid's character where glyphs
// look alike, and the block shapes where lines cross a cell: the sextants with their exact code
// points, the quadrants and upper and lower halves that every font has, and the console's half
// blocks.
#include "platform/term/cell_classifier.h"

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <map>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/glyphs.h"

namespace zan::platform::term {
namespace {

CellPixels glyphPixels(uint8_t code, uint8_t foreground, uint8_t background) {
  CellPixels pixels{};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      const bool set = (platform::kGlyphs[code][static_cast<size_t>(y)] & (0x80u >> x)) != 0;
      pixels[static_cast<size_t>(y * kCellWidth + x)] = set ? foreground : background;
    }
  }
  return pixels;
}

CellPixels filled(uint8_t color) {
  CellPixels pixels;
  pixels.fill(color);
  return pixels;
}

void setPixel(CellPixels& pixels, int x, int y, uint8_t color) {
  pixels[static_cast<size_t>(y * kCellWidth + x)] = color;
}

bool isBlank(uint8_t code) {
  return code == 0 || code == 0x20 || code == 0xFF;
}
constexpr uint8_t kFullBlock = 0xDB;

class TermCellClassifierTest : public ::testing::Test {
 protected:
  CellClassifier classifier_{platform::kGlyphs};
};

constexpr std::pair<uint8_t, uint8_t> kColorPairs[] = {{15, 0}, {14, 1}, {0, 7}, {4, 12}, {9, 9}};

TEST_F(TermCellClassifierTest, EveryGlyphIsItsCharacterWithTheTextGrid) {
  for (int code = 0; code < 256; ++code) {
    for (const auto& [foreground, background] : kColorPairs) {
      const auto c = static_cast<uint8_t>(code);
      CellLook expected{kCp437ToUnicode[c], foreground, background};
      if (isBlank(c)) expected.foreground = kAnyColor;
      if (c == kFullBlock) expected.background = kAnyColor;
      EXPECT_EQ(classifier_.classify(glyphPixels(c, foreground, background), c), expected)
          << "code " << code << " in " << int(foreground) << " on " << int(background);
    }
  }
}

// Where the text grid says a blank (as under drawn lines), the pixels alone decide:
// each glyph is found again, except that of a half block and its inverse the lower code wins, and
// a blank or a full block is a space in the cell's one colour.
TEST_F(TermCellClassifierTest, EveryGlyphIsFoundFromItsPixelsAlone) {
  for (int code = 0; code < 256; ++code) {
    for (const auto& [foreground, background] : kColorPairs) {
      if (foreground == background) continue;
      const auto c = static_cast<uint8_t>(code);
      CellLook expected{kCp437ToUnicode[c], foreground, background};
      if (isBlank(c)) expected = {U' ', kAnyColor, background};
      if (c == kFullBlock) expected = {U' ', kAnyColor, foreground};
      if (c == 0xDE) expected = {U'\u258C', background, foreground};  // ▐ is ▌ inverted
      if (c == 0xDF) expected = {U'\u2584', background, foreground};  // ▀ is ▄ inverted
      EXPECT_EQ(classifier_.classify(glyphPixels(c, foreground, background), ' '), expected)
          << "code " << code << " in " << int(foreground) << " on " << int(background);
    }
  }
}

TEST_F(TermCellClassifierTest, TheTextGridChoosesAmongLookalikes) {
  const struct {
    const char* what;
    CellPixels pixels;
    uint8_t textCode;
    CellLook expected;
  } cases[] = {
      {"code 0 is a space", filled(4), 0, {U' ', kAnyColor, 4}},
      {"code 255 is a no-break space", filled(4), 0xFF, {U'\u00A0', kAnyColor, 4}},
      {"a space", filled(4), ' ', {U' ', kAnyColor, 4}},
      {"a letter in its background's colour", filled(4), 'A', {U'A', 4, 4}},
      {"a full block", filled(4), kFullBlock, {U'\u2588', 4, kAnyColor}},
      {"an upper half block", glyphPixels(0xDF, 2, 5), 0xDF, {U'\u2580', 2, 5}},
      {"its inverse", glyphPixels(0xDF, 2, 5), 0xDC, {U'\u2584', 5, 2}},
      {"a right half block", glyphPixels(0xDE, 3, 0), 0xDE, {U'\u2590', 3, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(classifier_.classify(c.pixels, c.textCode), c.expected) << c.what;
}

// The code points from the Unicode names (BLOCK SEXTANT-1 … BLOCK SEXTANT-23456), with the four
// patterns the sextant block leaves out: the parts 1 (top left), 2 (top right), 3, 4 (middle),
// 5, 6 (bottom) are bits 0–5.
constexpr std::pair<unsigned, char32_t> kSextants[] = {
    {0b000000, 0x20},    {0b000001, 0x1FB00}, {0b000010, 0x1FB01}, {0b000011, 0x1FB02}, {0b000100, 0x1FB03},
    {0b000101, 0x1FB04}, {0b000110, 0x1FB05}, {0b000111, 0x1FB06}, {0b001000, 0x1FB07}, {0b001001, 0x1FB08},
    {0b001010, 0x1FB09}, {0b001011, 0x1FB0A}, {0b001100, 0x1FB0B}, {0b001101, 0x1FB0C}, {0b001110, 0x1FB0D},
    {0b001111, 0x1FB0E}, {0b010000, 0x1FB0F}, {0b010001, 0x1FB10}, {0b010010, 0x1FB11}, {0b010011, 0x1FB12},
    {0b010100, 0x1FB13}, {0b010101, 0x258C},  {0b010110, 0x1FB14}, {0b010111, 0x1FB15}, {0b011000, 0x1FB16},
    {0b011001, 0x1FB17}, {0b011010, 0x1FB18}, {0b011011, 0x1FB19}, {0b011100, 0x1FB1A}, {0b011101, 0x1FB1B},
    {0b011110, 0x1FB1C}, {0b011111, 0x1FB1D}, {0b100000, 0x1FB1E}, {0b100001, 0x1FB1F}, {0b100010, 0x1FB20},
    {0b100011, 0x1FB21}, {0b100100, 0x1FB22}, {0b100101, 0x1FB23}, {0b100110, 0x1FB24}, {0b100111, 0x1FB25},
    {0b101000, 0x1FB26}, {0b101001, 0x1FB27}, {0b101010, 0x2590},  {0b101011, 0x1FB28}, {0b101100, 0x1FB29},
    {0b101101, 0x1FB2A}, {0b101110, 0x1FB2B}, {0b101111, 0x1FB2C}, {0b110000, 0x1FB2D}, {0b110001, 0x1FB2E},
    {0b110010, 0x1FB2F}, {0b110011, 0x1FB30}, {0b110100, 0x1FB31}, {0b110101, 0x1FB32}, {0b110110, 0x1FB33},
    {0b110111, 0x1FB34}, {0b111000, 0x1FB35}, {0b111001, 0x1FB36}, {0b111010, 0x1FB37}, {0b111011, 0x1FB38},
    {0b111100, 0x1FB39}, {0b111101, 0x1FB3A}, {0b111110, 0x1FB3B}, {0b111111, 0x2588},
};

TEST(TermSextants, EveryPatternHasItsCodePoint) {
  for (const auto& [parts, codePoint] : kSextants) {
    EXPECT_EQ(sextantCharacter(parts), codePoint) << "parts " << parts;
  }
}

// A sixth's pixels: 4 wide, 5, 6 and 5 rows high.
CellPixels sixths(unsigned parts, uint8_t on, uint8_t off) {
  CellPixels pixels{};
  constexpr int rowStarts[] = {0, 5, 11, 16};
  for (int sixthRow = 0; sixthRow < 3; ++sixthRow) {
    for (int y = rowStarts[sixthRow]; y < rowStarts[sixthRow + 1]; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        const unsigned bit = 1u << (sixthRow * 2 + (x < 4 ? 0 : 1));
        setPixel(pixels, x, y, (parts & bit) != 0 ? on : off);
      }
    }
  }
  return pixels;
}

// Filled sixths with one pixel of a third colour (so no glyph matches) come back as that sextant,
// the less common colour in front.
TEST_F(TermCellClassifierTest, FilledSixthsAreTheirSextant) {
  constexpr uint8_t kOn = 14;
  constexpr uint8_t kOff = 1;
  constexpr int kSixthPixels[] = {20, 20, 24, 24, 20, 20};
  for (unsigned parts = 1; parts < 63; ++parts) {
    CellPixels pixels = sixths(parts, kOn, kOff);
    int onPixels = 0;
    for (unsigned sixth = 0; sixth < 6; ++sixth)
      onPixels += (parts >> sixth & 1) != 0 ? kSixthPixels[sixth] : 0;
    // The stray pixel goes into the bottom-right corner, which it takes from one of the two.
    const bool cornerOn = (parts & 0b100000) != 0;
    setPixel(pixels, 7, 15, 5);
    const int on = onPixels - (cornerOn ? 1 : 0);
    const int off = 127 - on;
    const bool onLeads = on > off || (on == off && kOn < kOff);
    const CellLook expected = onLeads ? CellLook{sextantCharacter(~parts & 63), kOff, kOn}
                                      : CellLook{sextantCharacter(parts), kOn, kOff};
    EXPECT_EQ(classifier_.classify(pixels, ' '), expected) << "parts " << parts;
  }
}

TEST_F(TermCellClassifierTest, LinesOnePixelWideShowAsSextants) {
  // A diagonal from the top-left to the bottom-right corner, x = y / 2, in light red on black:
  // 5 of the top-left sixth's 20 pixels, 3 of each middle sixth's 24 (as dense as in the whole
  // cell, 16 of 128) and 5 of the bottom-right's: sixths 1, 3, 4 and 6.
  CellPixels diagonal = filled(0);
  for (int y = 0; y < kCellHeight; ++y) setPixel(diagonal, y / 2, y, 12);
  EXPECT_EQ(classifier_.classify(diagonal, ' '), (CellLook{U'\U0001FB2A', 12, 0}));

  // A horizontal line in the top sixths' rows, in light green on blue.
  CellPixels horizontal = filled(1);
  for (int x = 0; x < kCellWidth; ++x) setPixel(horizontal, x, 3, 10);
  EXPECT_EQ(classifier_.classify(horizontal, ' '), (CellLook{U'\U0001FB02', 10, 1}));

  // A vertical line in the right column, crossing a letter's cell: the letter's colour and the
  // background are the two main colours, the line's third colour is left out.
  CellPixels crossed = glyphPixels('-', 15, 0);
  for (int y = 0; y < kCellHeight; ++y) setPixel(crossed, 6, y, 15);
  setPixel(crossed, 0, 0, 4);
  EXPECT_EQ(classifier_.classify(crossed, '-'), (CellLook{U'\u2590', 15, 0}));
}

TEST_F(TermCellClassifierTest, EvenlyMixedColoursTakeTheMajorityOfEachSixth) {
  // Stripes one pixel wide: every sixth half and half, so the lower colour number fills the cell.
  CellPixels stripes{};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) setPixel(stripes, x, y, x % 2 == 0 ? 2 : 5);
  }
  EXPECT_EQ(classifier_.classify(stripes, ' '), (CellLook{U' ', kAnyColor, 2}));
}

// The half blocks in place of sextants: the half that holds the most of the less common colour.
// A stray pixel of a third colour keeps each cell from being a glyph.
TEST(TermHalfBlocks, TheHalfWithTheMostOfTheLessCommonColourShowsIt) {
  const CellClassifier classifier(platform::kGlyphs, BlockShapes::HalfBlocks);
  const auto withStray = [](CellPixels pixels, int x, int y, uint8_t color) {
    setPixel(pixels, x, y, color);
    return pixels;
  };
  const auto line = [](bool horizontal, int at, uint8_t color, uint8_t background) {
    CellPixels pixels = filled(background);
    for (int i = 0; i < (horizontal ? kCellWidth : kCellHeight); ++i) {
      setPixel(pixels, horizontal ? i : at, horizontal ? at : i, color);
    }
    return pixels;
  };
  CellPixels diagonal = filled(0);
  for (int y = 0; y < kCellHeight; ++y) setPixel(diagonal, y / 2, y, 12);
  CellPixels stripes{};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) setPixel(stripes, x, y, x % 2 == 0 ? 2 : 5);
  }
  const struct {
    const char* what;
    CellPixels pixels;
    CellLook expected;
  } cases[] = {
      {"a horizontal line in the top half", withStray(line(true, 3, 10, 1), 0, 15, 4), {U'\u2580', 10, 1}},
      {"a horizontal line in the bottom half", withStray(line(true, 12, 10, 1), 0, 0, 4), {U'\u2584', 10, 1}},
      {"a vertical line in the left half", withStray(line(false, 1, 11, 0), 7, 0, 4), {U'\u258C', 11, 0}},
      {"a vertical line in the right half", withStray(line(false, 6, 15, 0), 0, 0, 4), {U'\u2590', 15, 0}},
      // 8 of its 16 pixels in every half: the top comes first.
      {"a diagonal from corner to corner", withStray(diagonal, 7, 0, 4), {U'\u2580', 12, 0}},
      // The end of a line: one pixel, the stray one of a higher colour number loses the tie.
      {"one pixel in the bottom right corner",
       withStray(withStray(filled(0), 7, 15, 12), 0, 0, 13),
       {U'\u2584', 12, 0}},
      // 64 and 64: 2 is the main colour, 5 the foreground in the first half.
      {"stripes evenly mixed", stripes, {U'\u2580', 5, 2}},
      // Filled sixths: the top row (rows 0–4), the bottom row, the middle row (rows 5–10, as
      // much above the middle as below), the top-left and bottom-right sixths.
      {"the top sixths", withStray(sixths(0b000011, 14, 1), 7, 15, 5), {U'\u2580', 14, 1}},
      {"the bottom sixths", withStray(sixths(0b110000, 14, 1), 7, 15, 5), {U'\u2584', 14, 1}},
      {"the middle sixths", withStray(sixths(0b001100, 14, 1), 7, 15, 5), {U'\u2580', 14, 1}},
      {"two corner sixths", withStray(sixths(0b100001, 14, 1), 7, 15, 5), {U'\u2580', 14, 1}},
      // 64 pixels of 14 against 63 of 1: 1 is the less common and goes in front.
      {"the left sixths", withStray(sixths(0b010101, 14, 1), 7, 15, 5), {U'\u2590', 1, 14}},
  };
  for (const auto& c : cases) EXPECT_EQ(classifier.classify(c.pixels, ' '), c.expected) << c.what;
}

// Every pattern of sixths, with a stray pixel so no glyph matches: always a half block, never a
// sextant, in the two main colours with the less common in front; glyphs are found as before.
TEST(TermHalfBlocks, NoCellIsASextant) {
  const CellClassifier classifier(platform::kGlyphs, BlockShapes::HalfBlocks);
  for (unsigned parts = 1; parts < 63; ++parts) {
    CellPixels pixels = sixths(parts, 14, 1);
    setPixel(pixels, 7, 15, 5);
    int on = 0;
    for (const uint8_t pixel : pixels) on += pixel == 14 ? 1 : 0;
    const int off = 127 - on;
    const CellLook look = classifier.classify(pixels, ' ');
    const bool isHalfBlock = look.character == U'\u2580' || look.character == U'\u2584' ||
                             look.character == U'\u258C' || look.character == U'\u2590';
    EXPECT_TRUE(isHalfBlock) << "parts " << parts << ": U+" << std::hex << uint32_t(look.character);
    const bool onInFront = on < off;  // 127 pixels: never as many
    EXPECT_EQ(look.foreground, onInFront ? 14 : 1) << "parts " << parts;
    EXPECT_EQ(look.background, onInFront ? 1 : 14) << "parts " << parts;
  }
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<uint8_t>(code);
    CellLook expected{kCp437ToUnicode[c], 15, 0};
    if (isBlank(c)) expected.foreground = kAnyColor;
    if (c == kFullBlock) expected.background = kAnyColor;
    EXPECT_EQ(classifier.classify(glyphPixels(c, 15, 0), c), expected) << "code " << code;
  }
}

// The quadrants from their Unicode names (QUADRANT UPPER LEFT …), with the half blocks, the space
// and the full block; parts 1 (upper left), 2 (upper right), 3, 4 (lower) are bits 0–3.
TEST(TermQuadrants, EveryPatternHasItsCodePoint) {
  constexpr std::pair<unsigned, char32_t> kQuadrants[] = {
      {0b0000, 0x20},   {0b0001, 0x2598}, {0b0010, 0x259D}, {0b0011, 0x2580},
      {0b0100, 0x2596}, {0b0101, 0x258C}, {0b0110, 0x259E}, {0b0111, 0x259B},
      {0b1000, 0x2597}, {0b1001, 0x259A}, {0b1010, 0x2590}, {0b1011, 0x259C},
      {0b1100, 0x2584}, {0b1101, 0x2599}, {0b1110, 0x259F}, {0b1111, 0x2588},
  };
  for (const auto& [parts, codePoint] : kQuadrants) {
    EXPECT_EQ(quadrantCharacter(parts), codePoint) << "parts " << parts;
  }
  constexpr std::pair<unsigned, char32_t> kHalves[] = {{0, 0x20}, {1, 0x2580}, {2, 0x2584}, {3, 0x2588}};
  for (const auto& [parts, codePoint] : kHalves) {
    EXPECT_EQ(upperLowerHalfCharacter(parts), codePoint) << "parts " << parts;
  }
}

// A cell drawn as 16 rows of 8 characters, each character a colour from `colors`.
CellPixels art(std::initializer_list<std::string_view> rows, const std::map<char, uint8_t>& colors) {
  CellPixels pixels{};
  int y = 0;
  for (const std::string_view row : rows) {
    for (int x = 0; x < kCellWidth; ++x) setPixel(pixels, x, y, colors.at(row[static_cast<size_t>(x)]));
    ++y;
  }
  EXPECT_EQ(y, kCellHeight);
  return pixels;
}

// Lines and shapes that are no glyph ('o' is a stray third colour where one is needed for that),
// in quadrants and in upper and lower halves: a part shows the less common colour where it is at
// least as dense there as in the whole cell.
TEST(TermQuadrants, ACellIsTheQuadrantsOrHalvesWhereItsLessCommonColourIsDense) {
  const std::map<char, uint8_t> colors = {{'.', 0}, {'#', 12}, {'o', 13}, {'-', 1}, {'=', 14}};
  const CellPixels diagonal =
      art({"#.......", "#.......", ".#......", ".#......", "..#.....", "..#.....", "...#....", "...#....",
           "....#...", "....#...", ".....#..", ".....#..", "......#.", "......#.", ".......#", ".......#"},
          colors);
  const CellPixels antiDiagonal =
      art({".......#", ".......#", "......#.", "......#.", ".....#..", ".....#..", "....#...", "....#...",
           "...#....", "...#....", "..#.....", "..#.....", ".#......", ".#......", "#.......", "#......."},
          colors);
  const CellPixels lineAtTop =
      art({"--------", "--------", "--------", "========", "--------", "--------", "--------", "--------",
           "--------", "--------", "--------", "--------", "--------", "--------", "--------", "--------"},
          colors);
  const CellPixels lineAtBottom =
      art({"--------", "--------", "--------", "--------", "--------", "--------", "--------", "--------",
           "--------", "--------", "--------", "--------", "========", "--------", "--------", "--------"},
          colors);
  const CellPixels lineAtRight =
      art({"o.....#.", "......#.", "......#.", "......#.", "......#.", "......#.", "......#.", "......#.",
           "......#.", "......#.", "......#.", "......#.", "......#.", "......#.", "......#.", "o.....#."},
          colors);
  // One pixel of the line's end; the stray pixel, of a higher colour number, loses the tie.
  const CellPixels corner =
      art({"o.......", "........", "........", "........", "........", "........", "........", "........",
           "........", "........", "........", "........", "........", "........", "........", ".......#"},
          colors);
  // Three quarters of 14 on one of 1: the less common colour, 1, in front.
  const CellPixels threeQuarters =
      art({"========", "========", "========", "========", "========", "========", "========", "========",
           "====----", "====----", "====----", "====----", "====----", "====----", "====----", "===o----"},
          colors);
  // Ten rows of 14 above six of 1.
  const CellPixels lowerSix =
      art({"========", "========", "========", "========", "========", "========", "========", "========",
           "========", "========", "o-------", "--------", "--------", "--------", "--------", "--------"},
          colors);
  CellPixels stripes{};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) setPixel(stripes, x, y, x % 2 == 0 ? 2 : 5);
  }
  const struct {
    const char* what;
    CellPixels pixels;
    CellLook quadrants;
    CellLook halves;
  } cases[] = {
      {"a diagonal from the top left", diagonal, {U'\u259A', 12, 0}, {U' ', kAnyColor, 0}},
      {"a diagonal from the top right", antiDiagonal, {U'\u259E', 12, 0}, {U' ', kAnyColor, 0}},
      {"a horizontal line in the upper half", lineAtTop, {U'\u2580', 14, 1}, {U'\u2580', 14, 1}},
      {"a horizontal line in the lower half", lineAtBottom, {U'\u2584', 14, 1}, {U'\u2584', 14, 1}},
      // Halves cannot tell left from right: the line is as dense in both.
      {"a vertical line at the right", lineAtRight, {U'\u2590', 12, 0}, {U' ', kAnyColor, 0}},
      {"one pixel in the bottom right corner", corner, {U'\u2597', 12, 0}, {U'\u2584', 12, 0}},
      {"three quarters of one colour", threeQuarters, {U'\u2597', 1, 14}, {U'\u2584', 1, 14}},
      {"ten rows over six", lowerSix, {U'\u2584', 1, 14}, {U'\u2584', 1, 14}},
      // 64 and 64 in every part: each takes its majority, which none has, so the lower number.
      {"stripes evenly mixed", stripes, {U' ', kAnyColor, 2}, {U' ', kAnyColor, 2}},
  };
  const CellClassifier quadrants(platform::kGlyphs, BlockShapes::Quadrants);
  const CellClassifier halves(platform::kGlyphs, BlockShapes::UpperLowerHalves);
  for (const auto& c : cases) {
    EXPECT_EQ(quadrants.classify(c.pixels, ' '), c.quadrants) << c.what;
    EXPECT_EQ(halves.classify(c.pixels, ' '), c.halves) << c.what;
  }
}

// Every pattern of filled quarters, with a stray pixel so no glyph matches, is that quadrant (the
// less common colour in front); a glyph is still its character.
TEST(TermQuadrants, FilledQuartersAreTheirQuadrant) {
  const CellClassifier classifier(platform::kGlyphs, BlockShapes::Quadrants);
  for (unsigned parts = 1; parts < 15; ++parts) {
    CellPixels pixels{};
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        const unsigned bit = 1u << ((y < 8 ? 0 : 2) + (x < 4 ? 0 : 1));
        setPixel(pixels, x, y, (parts & bit) != 0 ? 14 : 1);
      }
    }
    setPixel(pixels, 0, 0, 5);
    const int on = std::popcount(parts) * 32 - ((parts & 1) != 0 ? 1 : 0);
    const int off = 127 - on;
    const CellLook expected = on > off ? CellLook{quadrantCharacter(~parts & 15), 1, 14}
                                       : CellLook{quadrantCharacter(parts), 14, 1};
    EXPECT_EQ(classifier.classify(pixels, ' '), expected) << "parts " << parts;
  }
  EXPECT_EQ(classifier.classify(glyphPixels('A', 15, 0), 'A'), (CellLook{U'A', 15, 0}));
  EXPECT_EQ(classifier.classify(glyphPixels(0xDF, 15, 0), 0xDF), (CellLook{U'\u2580', 15, 0}));
}

}  // namespace
}  // namespace zan::platform::term
