// Sixel images read back through a small terminal: the raster's colours (each register the nearest
// palette colour), its geometry exact, and only the changed terminal cell rows sent again.
#include "platform/term/sixel.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/term/image_test_frames.h"
#include "tests/term/test_terminal.h"

namespace zan::platform::term {
namespace {

using testing::ImageTestScreen;
using testing::TestTerminal;

TEST(TermSixel, TheWholeRasterComesBackAtEveryCellSize) {
  ImageTestScreen screen;
  for (const TerminalCellSize cellSize : testing::kImageTestCellSizes) {
    SCOPED_TRACE(testing::describe(cellSize));
    const ScreenOrigin origin{2, 3};
    TestTerminal terminal = testing::terminalWithRoom(cellSize);
    SixelScreen sixel(cellSize);
    sixel.setOrigin(origin);
    terminal.write(sixel.update(screen.display.frame()));
    EXPECT_EQ(terminal.wrongPixels(screen.display.frame(), origin, testing::PixelMatch::NearestPalette), 0);
    ASSERT_EQ(terminal.sixelImages.size(), 1u);
    EXPECT_EQ(terminal.sixelImages[0].declaredWidth, kRasterWidth);
    EXPECT_EQ(terminal.sixelImages[0].declaredHeight, kRasterHeight);
    EXPECT_EQ(sixel.update(screen.display.frame()), "");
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
  for (const TerminalCellSize cellSize : testing::kImageTestCellSizes) {
    SCOPED_TRACE(testing::describe(cellSize));
    ImageTestScreen screen;
    TestTerminal terminal = testing::terminalWithRoom(cellSize);
    SixelScreen sixel(cellSize);
    terminal.write(sixel.update(screen.display.frame()));

    screen.display.invertCell(11, 41, false, 12);  // every pixel of 320–327 by 160–175
    const std::string bytes = sixel.update(screen.display.frame());
    terminal.write(bytes);
    ASSERT_EQ(terminal.sixelImages.size(), 2u);
    const testing::SixelImage& image = terminal.sixelImages[1];
    const int firstCellRow = 160 / cellSize.heightPx;
    const int lastCellRow = 175 / cellSize.heightPx;
    EXPECT_EQ(image.y, firstCellRow * cellSize.heightPx);
    EXPECT_EQ(image.declaredHeight, (lastCellRow + 1 - firstCellRow) * cellSize.heightPx);
    EXPECT_EQ(image.x, 320 / cellSize.widthPx * cellSize.widthPx);
    EXPECT_EQ(image.x + image.declaredWidth, (327 / cellSize.widthPx + 1) * cellSize.widthPx);
    EXPECT_LT(bytes.size(), 400u);
    EXPECT_EQ(terminal.wrongPixels(screen.display.frame(), {}, testing::PixelMatch::NearestPalette), 0);

    // Changes far apart go as separate images; the last cell row is cut at the raster's bottom.
    screen.display.invertCell(1, 1, false, 5);
    screen.display.invertCell(30, 80, false, 5);
    terminal.write(sixel.update(screen.display.frame()));
    ASSERT_EQ(terminal.sixelImages.size(), 4u);
    EXPECT_EQ(terminal.sixelImages[3].y + terminal.sixelImages[3].declaredHeight, kRasterHeight);
    EXPECT_EQ(terminal.wrongPixels(screen.display.frame(), {}, testing::PixelMatch::NearestPalette), 0);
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
