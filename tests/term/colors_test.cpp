// The palette in SGR terms: the 24-bit values, the nearest of the 256-colour set, and the ANSI
// colours with the palette's blue and red bits swapped.
#include <gtest/gtest.h>

#include <string>

#include "platform/term/terminal_colors.h"

namespace zan::platform::term {
namespace {

struct ColorCase {
  uint8_t color;
  Rgb rgb;
  uint8_t indexed;
  Rgb indexedRgb;
  uint8_t ansi;
};

// The 256-colour choices worked out by hand: the cube levels are 0, 95, 135, 175, 215, 255 and
// the greys 8 + 10k, so 170 goes to 175, 85 to 95, and the greys 85 and 170 to the ramp's 88
// and 168, nearer than the cube's 95 and 175.
constexpr ColorCase kColors[] = {
    {0, {0, 0, 0}, 16, {0, 0, 0}, 0},
    {1, {0, 0, 170}, 19, {0, 0, 175}, 4},
    {2, {0, 170, 0}, 34, {0, 175, 0}, 2},
    {3, {0, 170, 170}, 37, {0, 175, 175}, 6},
    {4, {170, 0, 0}, 124, {175, 0, 0}, 1},
    {5, {170, 0, 170}, 127, {175, 0, 175}, 5},
    {6, {170, 85, 0}, 130, {175, 95, 0}, 3},
    {7, {170, 170, 170}, 248, {168, 168, 168}, 7},
    {8, {85, 85, 85}, 240, {88, 88, 88}, 8},
    {9, {85, 85, 255}, 63, {95, 95, 255}, 12},
    {10, {85, 255, 85}, 83, {95, 255, 95}, 10},
    {11, {85, 255, 255}, 87, {95, 255, 255}, 14},
    {12, {255, 85, 85}, 203, {255, 95, 95}, 9},
    {13, {255, 85, 255}, 207, {255, 95, 255}, 13},
    {14, {255, 255, 85}, 227, {255, 255, 95}, 11},
    {15, {255, 255, 255}, 231, {255, 255, 255}, 15},
};

TEST(TermColors, EveryPaletteColourInEachDepth) {
  for (const ColorCase& c : kColors) {
    SCOPED_TRACE(int(c.color));
    EXPECT_EQ(paletteRgb(c.color), c.rgb);
    EXPECT_EQ(nearestIndexed256(c.color), c.indexed);
    EXPECT_EQ(indexed256Rgb(c.indexed), c.indexedRgb);
    EXPECT_EQ(ansiColor(c.color), c.ansi);
  }
}

TEST(TermColors, IndexedSetCubeAndGreys) {
  EXPECT_EQ(indexed256Rgb(16), (Rgb{0, 0, 0}));
  EXPECT_EQ(indexed256Rgb(196), (Rgb{255, 0, 0}));
  EXPECT_EQ(indexed256Rgb(231), (Rgb{255, 255, 255}));
  EXPECT_EQ(indexed256Rgb(232), (Rgb{8, 8, 8}));
  EXPECT_EQ(indexed256Rgb(255), (Rgb{238, 238, 238}));
}

// On the Linux console the intensity goes with every foreground, and the backgrounds are dark.
TEST(TermColors, SgrParameters) {
  const struct {
    uint8_t color;
    bool background;
    ColorDepth depth;
    std::string expected;
  } cases[] = {
      {1, false, ColorDepth::Direct, "38;2;0;0;170"}, {14, true, ColorDepth::Direct, "48;2;255;255;85"},
      {6, false, ColorDepth::Indexed256, "38;5;130"}, {8, true, ColorDepth::Indexed256, "48;5;240"},
      {1, false, ColorDepth::Ansi16, "34"},           {4, true, ColorDepth::Ansi16, "41"},
      {6, false, ColorDepth::Ansi16, "33"},           {8, false, ColorDepth::Ansi16, "90"},
      {9, true, ColorDepth::Ansi16, "104"},           {15, false, ColorDepth::Ansi16, "97"},
      {14, false, ColorDepth::LinuxConsole, "1;33"},  {6, false, ColorDepth::LinuxConsole, "22;33"},
      {8, false, ColorDepth::LinuxConsole, "1;30"},   {7, false, ColorDepth::LinuxConsole, "22;37"},
      {4, true, ColorDepth::LinuxConsole, "41"},      {12, true, ColorDepth::LinuxConsole, "41"},
  };
  for (const auto& c : cases) {
    std::string parameters;
    appendSgrColor(parameters, c.color, c.background, c.depth);
    EXPECT_EQ(parameters, c.expected) << int(c.color);
  }
  std::string both;
  appendSgrColor(both, 12, false, ColorDepth::Ansi16);
  appendSgrColor(both, 0, true, ColorDepth::Ansi16);
  EXPECT_EQ(both, "91;40");
}

}  // namespace
}  // namespace zan::platform::term
