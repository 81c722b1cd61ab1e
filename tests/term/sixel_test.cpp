// Sixel images read back through a small terminal: the raster's colours (each register the nearest
// palette colour), its geometry exact, and only the changed terminal cell rows sent again.
#include "platform/term/sixel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/term/image_test_frames.h"
#include "tests/term/test_terminal.h"

namespace zan::platform::term {
namespace {

using testing::ImageTestScreen;
using testing::TestTerminal;

using testing::kScaledCells;
using testing::Scaled;

TEST(TermSixel, TheWholeRasterComesBackAtEveryCellSizeAndScale) {
  ImageTestScreen screen;
  for (const auto& [cellSize, scale] : kScaledCells) {
    SCOPED_TRACE(testing::describe(Scaled{cellSize, scale}));
    const ScreenOrigin origin{2, 3};
    TestTerminal terminal = testing::terminalWithRoom(cellSize, scale);
    SixelScreen sixel(cellSize, scale);
    sixel.setOrigin(origin);
    terminal.write(sixel.update(screen.display.frame()));
    EXPECT_EQ(
        terminal.wrongPixels(screen.display.frame(), origin, testing::PixelMatch::NearestPalette, scale), 0);
    ASSERT_EQ(terminal.sixelImages.size(), 1u);
    EXPECT_EQ(terminal.sixelImages[0].declaredWidth, kRasterWidth * scale);
    EXPECT_EQ(terminal.sixelImages[0].declaredHeight, kRasterHeight * scale);
    EXPECT_EQ(sixel.update(screen.display.frame()), "");
  }
}

// A scaled image of an area is the unscaled image of that area blown up pixel by pixel.
TEST(TermSixel, AScaledImageIsTheImageOfTheAreaBlownUp) {
  ImageTestScreen screen;
  const uint8_t* pixels = screen.display.frame().pixels;
  for (const int scale : {2, 3}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    // 41 × 23 raster pixels from (100, 37), the scaled area starting part way into them.
    const PixelRect area{100 * scale + 1, 37 * scale + 1, 41 * scale - 1, 23 * scale - 1};
    std::vector<uint8_t> blownUp(static_cast<size_t>(kRasterWidth * kRasterHeight));
    for (int y = 0; y < area.height; ++y) {
      for (int x = 0; x < area.width; ++x) {
        blownUp[static_cast<size_t>(y * kRasterWidth + x)] =
            pixels[(area.y + y) / scale * kRasterWidth + (area.x + x) / scale];
      }
    }
    EXPECT_EQ(encodeSixel(pixels, area, scale), encodeSixel(blownUp.data(), {0, 0, area.width, area.height}));
  }
}

TEST(TermSixel, ColourRegistersArePercentages) {
  ImageTestScreen screen;
  const std::string bytes = encodeSixel(screen.display.frame().pixels, {0, 0, kRasterWidth, kRasterHeight});
  for (const char* definition : {"#0;2;0;0;0", "#1;2;0;0;67", "#6;2;67;33;0", "#8;2;33;33;33",
                                 "#9;2;33;33;100", "#15;2;100;100;100"}) {
    EXPECT_NE(bytes.find(definition), std::string::npos) << definition;
  }
  EXPECT_EQ(bytes.rfind("\x1bP0;1;0q\"1;1;640;480", 0), 0u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\x1b\\");
}

// A change sends the terminal cell rows it touches, from the cell where they start, as wide as the
// changed cells; the terminal then shows the whole raster again.
TEST(TermSixel, OnlyTheChangedCellRowsAreSent) {
  for (const auto& [cellSize, scale] : kScaledCells) {
    SCOPED_TRACE(testing::describe(Scaled{cellSize, scale}));
    ImageTestScreen screen;
    TestTerminal terminal = testing::terminalWithRoom(cellSize, scale);
    SixelScreen sixel(cellSize, scale);
    terminal.write(sixel.update(screen.display.frame()));

    screen.display.invertCell(11, 41, false, 12);  // every pixel of 320–327 by 160–175
    const std::string bytes = sixel.update(screen.display.frame());
    terminal.write(bytes);
    ASSERT_EQ(terminal.sixelImages.size(), 2u);
    const testing::SixelImage& image = terminal.sixelImages[1];
    const int firstCellRow = 160 * scale / cellSize.heightPx;
    const int lastCellRow = (176 * scale - 1) / cellSize.heightPx;
    EXPECT_EQ(image.y, firstCellRow * cellSize.heightPx);
    EXPECT_EQ(image.declaredHeight, (lastCellRow + 1 - firstCellRow) * cellSize.heightPx);
    EXPECT_EQ(image.x, 320 * scale / cellSize.widthPx * cellSize.widthPx);
    EXPECT_EQ(image.x + image.declaredWidth, ((328 * scale - 1) / cellSize.widthPx + 1) * cellSize.widthPx);
    EXPECT_LT(bytes.size(), 400u * static_cast<size_t>(scale * scale));
    EXPECT_EQ(terminal.wrongPixels(screen.display.frame(), {}, testing::PixelMatch::NearestPalette, scale),
              0);

    // Changes far apart go as separate images; the last cell row is cut at the picture's bottom.
    screen.display.invertCell(1, 1, false, 5);
    screen.display.invertCell(30, 80, false, 5);
    terminal.write(sixel.update(screen.display.frame()));
    ASSERT_EQ(terminal.sixelImages.size(), 4u);
    EXPECT_EQ(terminal.sixelImages[3].y + terminal.sixelImages[3].declaredHeight, kRasterHeight * scale);
    EXPECT_EQ(terminal.wrongPixels(screen.display.frame(), {}, testing::PixelMatch::NearestPalette, scale),
              0);
  }
}

TEST(TermSixel, InvalidateSendsEverythingAgain) {
  ImageTestScreen screen;
  SixelScreen sixel({8, 16});
  const std::string first = sixel.update(screen.display.frame());
  sixel.invalidate();
  EXPECT_EQ(sixel.update(screen.display.frame()), first);
}

}  // namespace
}  // namespace zan::platform::term
