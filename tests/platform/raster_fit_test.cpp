// How the raster is placed on a screen and expanded through the palette.
#include "platform/raster_fit.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zan::platform {
namespace {

// Checks the arithmetic that places the raster on a screen, and the code that turns its palette
// indexes into 32-bit pixels. The placement functions take plain sizes and rows and give back
// spans, scales and rectangles; marginsAround is fed with the place that fitRaster computed. The
// expansion functions write into buffers filled with a marker value beforehand, so a write beyond
// the wanted pixels shows up.
TEST(RasterFitTest, APresentShowsItsRowsWithinTheRasterAndTheFirstShowsThemAll) {
  struct Case {
    int firstRow, lastRow;
    bool whole;
    int first, last;
  };
  // Both ends of a span are inclusive. Rows are clipped to the raster, and the flag overrides the
  // rows asked for. With 600..700 only the end is clipped, to 479, which leaves the first row
  // above the last: that is how an empty span looks.
  const std::vector<Case> cases = {
      {10, 20, false, 10, 20},
      {-5, 3, false, 0, 3},
      {470, 999, false, 470, kRasterHeight - 1},
      {5, 4, false, 5, 4},
      {10, 20, true, 0, kRasterHeight - 1},
      {600, 700, false, 600, kRasterHeight - 1},
  };
  for (const Case& c : cases) {
    const RowSpan rows = rowsToPresent(c.firstRow, c.lastRow, c.whole);
    EXPECT_EQ(rows.first, c.first) << c.firstRow << ".." << c.lastRow;
    EXPECT_EQ(rows.last, c.last) << c.firstRow << ".." << c.lastRow;
  }
  EXPECT_TRUE(rowsToPresent(5, 4, false).empty());
  EXPECT_TRUE(rowsToPresent(600, 700, false).empty());
  EXPECT_FALSE(rowsToPresent(479, 479, false).empty());
}

TEST(RasterFitTest, TheWindowOpensAtTheLargestWholeScaleThatFits) {
  struct Case {
    int width;
    int height;
    int scale;
  };
  // The height needs some room beyond the raster: 1280 x 960 holds it exactly twice yet opens at
  // 1, while 1280 x 1000 opens at 2. Likewise 4 * 480 = 1920 leaves only 39 rows of 1959, which
  // gives 3. Sizes too small for one raster still give 1.
  const Case cases[] = {
      {800, 600, 1},   {1024, 768, 1},  {1366, 728, 1},  {1280, 960, 1},  {1280, 1000, 2},
      {1920, 1040, 2}, {2560, 1400, 2}, {1279, 1200, 1}, {1600, 1200, 2}, {2560, 1600, 3},
      {3840, 2160, 4}, {3840, 2000, 4}, {3840, 1959, 3}, {640, 400, 1},   {0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(openingScale(c.width, c.height), c.scale);
  }
}

TEST(RasterFitTest, TheRasterIsScaledByTheLargestWholeFactorAndCentred) {
  struct Case {
    int width;
    int height;
    PixelRect place;
  };
  // The offsets are half of what is left over, rounded down: 1279 - 640 = 639 gives 319. A screen
  // smaller than the raster keeps factor 1 and gets negative offsets, so 600 x 400 cuts 20 columns
  // and 40 rows at each side.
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

TEST(RasterFitTest, ThePaletteExpandsToTheFamiliarSixteenColours) {
  // Alpha is on top, then red, green and blue. Entry 6 breaks the pattern of the dark colours: its
  // green is 55 instead of AA, which makes it brown.
  const std::array<uint32_t, 16> expected = {
      0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
      0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
  };
  EXPECT_EQ(paletteArgb(), expected);
}

TEST(RasterFitTest, OnlyTheChangedRowsAreExpandedAndThePitchIsKept) {
  std::vector<uint8_t> raster(static_cast<size_t>(kRasterWidth) * kRasterHeight);
  for (int y = 0; y < kRasterHeight; ++y) {
    // The value changes with each step along a row and down a column, so a shifted pixel or a
    // wrong source row is noticed.
    for (int x = 0; x < kRasterWidth; ++x) raster[static_cast<size_t>(y * kRasterWidth + x)] = (x + y) % 16;
  }
  const std::array<uint32_t, 16> palette = paletteArgb();
  // Three rows with 4 pixels of padding each, and a fourth row that must stay untouched.
  constexpr int kPitchPixels = kRasterWidth + 4;
  constexpr uint32_t kUntouched = 0x12345678;
  std::vector<uint32_t> target(static_cast<size_t>(kPitchPixels) * 4, kUntouched);
  // Both row numbers are inclusive, and row 200 lands at the start of the target. The pitch is
  // passed in bytes, hence the factor 4, while the target is indexed in pixels.
  expandRows(raster.data(), 200, 202, target.data(), kPitchPixels * 4, palette);
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < kPitchPixels; ++x) {
      const uint32_t pixel = target[static_cast<size_t>(row * kPitchPixels + x)];
      if (row < 3 && x < kRasterWidth) {
        ASSERT_EQ(pixel, palette[static_cast<size_t>((x + 200 + row) % 16)]) << "row " << row << " x " << x;
      } else {
        ASSERT_EQ(pixel, kUntouched) << "row " << row << " x " << x;
      }
    }
  }
}

TEST(RasterFitTest, FilledThePictureKeepsItsShapeAndIsCentred) {
  struct Case {
    int width;
    int height;
    PixelRect place;
  };
  // Here the scale need not be whole: 700 rows allow 700 * 4 / 3 = 933 columns, and (1000 - 933) /
  // 2 = 33 is the left offset.
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},   {1000, 700, {33, 0, 933, 700}},     {1000, 900, {0, 75, 1000, 750}},
      {1280, 960, {0, 0, 1280, 960}}, {3840, 2160, {480, 0, 2880, 2160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(fillRaster(c.width, c.height), c.place);
  }
}

TEST(RasterFitTest, OnlyTheMarginsAroundThePictureAreCleared) {
  struct Case {
    const char* what;
    int width;
    int height;
    std::vector<PixelRect> margins;
  };
  // The order counts in the comparison: top, bottom, left, right. In the case "both" the picture
  // lies at 30, 10; the upper and lower strips take the full width and the side strips only the
  // picture's 480 rows, so no corner is covered twice.
  const Case cases[] = {
      {"exactly once the raster", 640, 480, {}},
      {"exactly twice", 1280, 960, {}},
      {"wider", 800, 480, {{0, 0, 80, 480}, {720, 0, 80, 480}}},
      {"taller", 640, 600, {{0, 0, 640, 60}, {0, 540, 640, 60}}},
      {"both", 700, 500, {{0, 0, 700, 10}, {0, 490, 700, 10}, {0, 10, 30, 480}, {670, 10, 30, 480}}},
      {"smaller than the raster", 600, 400, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(marginsAround(fitRaster(c.width, c.height), c.width, c.height), c.margins);
  }
}

TEST(RasterFitTest, AScaledRowRepeatsEachPixelByTheFactor) {
  std::array<uint32_t, 16> palette{};
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x111111);
  std::vector<uint8_t> row(640);
  for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>(x * 7 % 16);
  for (const int factor : {1, 2, 3}) {
    SCOPED_TRACE(factor);
    // One element more than the row needs, to catch a write past its end.
    std::vector<uint32_t> scaled(640 * static_cast<size_t>(factor) + 1, 0xDEADBEEF);
    expandRowScaled(row.data(), factor, scaled.data(), palette);
    for (size_t x = 0; x < 640 * static_cast<size_t>(factor); ++x)
      ASSERT_EQ(scaled[x], palette[row[x / static_cast<size_t>(factor)]]) << x;
    EXPECT_EQ(scaled.back(), 0xDEADBEEF) << "written past the row";
  }
}

}  // namespace
}  // namespace zan::platform
