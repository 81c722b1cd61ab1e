// How the raster is placed in the window and expanded through the palette.
#include "platform/sdl/presentation.h"

#include <gtest/gtest.h>

#include <vector>

namespace zan::platform {
namespace {

// Twice the raster is 1280 x 960. The full width is enough, but the height needs some room to
// spare: 960 still opens at 1 and 1000 at 2. Larger areas stay at 2.
TEST(PresentationTest, TheWindowOpensAtTwiceTheRasterOnlyWhereItFits) {
  struct Case {
    int width;
    int height;
    int scale;
  };
  const Case cases[] = {
      {800, 600, 1},   {1024, 768, 1},  {1366, 728, 1},  {1280, 960, 1},
      {1280, 1000, 2}, {1920, 1040, 2}, {2560, 1400, 2}, {1279, 1200, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(openingScale(c.width, c.height), c.scale);
  }
}

// The factor is the smaller of width / 640 and height / 480 in whole numbers, and half of what is
// left goes before the raster. For 1920 x 1080 that is min(3, 2) = 2, with offsets (1920 - 1280) /
// 2 = 320 and (1080 - 960) / 2 = 60. Odd remainders round down, 639 to 319. The factor never drops
// below 1, so a 600 x 400 window gets negative offsets and crops the raster evenly.
TEST(PresentationTest, TheRasterIsScaledByTheLargestWholeFactorAndCentred) {
  struct Case {
    int width;
    int height;
    PixelRect place;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},        {800, 600, {80, 60, 640, 480}},
      {1279, 959, {319, 239, 640, 480}},   {1280, 960, {0, 0, 1280, 960}},
      {1300, 1000, {10, 20, 1280, 960}},   {1920, 1080, {320, 60, 1280, 960}},
      {2560, 1600, {320, 80, 1920, 1440}}, {3840, 2160, {640, 120, 2560, 1920}},
      {600, 400, {-20, -40, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(fitRaster(c.width, c.height), c.place);
  }
}

TEST(PresentationTest, ThePaletteExpandsToTheFamiliarSixteenColours) {
  const std::array<uint32_t, 16> expected = {
      0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
      0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
  };
  EXPECT_EQ(paletteArgb(), expected);
}

TEST(PresentationTest, OnlyTheChangedRowsAreExpandedAndThePitchIsKept) {
  std::vector<uint8_t> raster(static_cast<size_t>(kRasterWidth) * kRasterHeight);
  for (int y = 0; y < kRasterHeight; ++y) {
    // Neighbouring pixels differ along both axes, so a shift by one row or column shows up.
    for (int x = 0; x < kRasterWidth; ++x) raster[static_cast<size_t>(y * kRasterWidth + x)] = (x + y) % 16;
  }
  const std::array<uint32_t, 16> palette = paletteArgb();
  // Three rows with 4 pixels of padding each, and a fourth row that must stay untouched.
  constexpr int kPitchPixels = kRasterWidth + 4;
  // Palette entries have alpha FF, so this value cannot be mistaken for an expanded pixel.
  constexpr uint32_t kUntouched = 0x12345678;
  std::vector<uint32_t> target(static_cast<size_t>(kPitchPixels) * 4, kUntouched);
  // Both row numbers are inclusive, and the pitch is in bytes, hence the 4.
  expandRows(raster.data(), 200, 202, target.data(), kPitchPixels * 4, palette);
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < kPitchPixels; ++x) {
      const uint32_t pixel = target[static_cast<size_t>(row * kPitchPixels + x)];
      if (row < 3 && x < kRasterWidth) {
        // Output starts at the top of the target: its row 0 holds raster row 200, whose first
        // pixel has index 200 % 16 = 8.
        ASSERT_EQ(pixel, palette[static_cast<size_t>((x + 200 + row) % 16)]) << "row " << row << " x " << x;
      } else {
        ASSERT_EQ(pixel, kUntouched) << "row " << row << " x " << x;
      }
    }
  }
}

}  // namespace
}  // namespace zan::platform
