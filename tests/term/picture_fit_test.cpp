// How big the image modes show the picture for a terminal's cells and cell size, and that the
// painter made for that terminal draws it there: at a whole scale pixel for pixel, below scale 1
// (kitty) as one image scaled into the cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term/cell_classifier.h"
#include "platform/term/color_depth.h"
#include "platform/term/screen_painter.h"
#include "platform/term/terminal_answers.h"
#include "platform/term/terminal_host.h"
#include "tests/term/image_test_frames.h"
#include "tests/term/test_terminal.h"

namespace zan::platform::term {
namespace {

using testing::ImageTestScreen;
using testing::TestTerminal;

struct FitCase {
  Graphics graphics;
  int columns;
  int rows;
  TerminalCellSize cell;
  PictureFit fit;
  ScreenOrigin origin;  // where the host centres it
  // The largest sixel image the terminal shows, 0 where it does not tell.
  int sixelWidthPx = 0;
  int sixelHeightPx = 0;
};

std::string describe(const FitCase& c) {
  return std::string(c.graphics == Graphics::Kitty ? "kitty" : "sixel") + " in " + std::to_string(c.columns) +
         " x " + std::to_string(c.rows) + " cells of " + testing::describe(c.cell);
}

const FitCase kCases[] = {
    // Scale 1, in the calculator's own cells and in larger ones.
    {Graphics::Kitty, 80, 30, {8, 16}, {1, 80, 30, true}, {0, 0}},
    {Graphics::Kitty, 100, 40, {10, 20}, {1, 64, 24, true}, {8, 18}},
    {Graphics::Sixel, 80, 31, {8, 16}, {1, 80, 31, true}, {0, 0}},
    {Graphics::Sixel, 100, 40, {10, 20}, {1, 64, 25, true}, {7, 18}},
    // Larger than scale 2 but not 3: the whole scale, centred.
    {Graphics::Kitty, 230, 80, {8, 16}, {2, 160, 60, true}, {10, 35}},
    {Graphics::Sixel, 230, 80, {8, 16}, {2, 160, 61, true}, {9, 35}},
    {Graphics::Kitty, 240, 90, {8, 16}, {3, 240, 90, true}, {0, 0}},
    {Graphics::Sixel, 240, 91, {8, 16}, {3, 240, 91, true}, {0, 0}},
    // Cells that do not divide the scaled picture: kitty's cells show whole raster pixels (1280 / 9
    // is 142.2 cells, 144 of them show 648 pixels), sixel's the picture's cells with the spare row.
    {Graphics::Kitty, 144, 58, {9, 17}, {2, 144, 58, true}, {0, 0}},
    {Graphics::Kitty, 143, 58, {9, 17}, {1, 72, 29, true}, {14, 35}},
    {Graphics::Sixel, 143, 58, {9, 17}, {2, 143, 58, true}, {0, 0}},
    {Graphics::Kitty, 200, 90, {7, 13}, {2, 184, 74, true}, {8, 8}},
    // No larger than the largest sixel image the terminal shows.
    {Graphics::Sixel, 230, 80, {8, 16}, {1, 80, 31, true}, {24, 75}, 1000, 1000},
    {Graphics::Sixel, 230, 80, {8, 16}, {2, 160, 61, true}, {9, 35}, 1280, 960},
    {Graphics::Sixel, 230, 80, {8, 16}, {1, 80, 31, false}, {0, 0}, 768, 400},
    {Graphics::Kitty, 230, 80, {8, 16}, {2, 160, 60, true}, {10, 35}, 1000, 1000},
    // A cell size not told counts as the picture's own.
    {Graphics::Sixel, 80, 31, {0, 0}, {1, 80, 31, true}, {0, 0}},
    // Smaller than scale 1: sixel does not show it, kitty scales it into 4:3 of the cells.
    {Graphics::Sixel, 80, 30, {8, 16}, {1, 80, 31, false}, {0, 0}},
    {Graphics::Kitty, 79, 30, {8, 16}, {0, 79, 30, true}, {0, 0}},
    {Graphics::Kitty, 60, 20, {8, 16}, {0, 53, 20, true}, {0, 3}},
    {Graphics::Kitty, 200, 20, {8, 16}, {0, 53, 20, true}, {0, 73}},
    {Graphics::Kitty, 40, 60, {8, 16}, {0, 40, 15, true}, {22, 0}},
    {Graphics::Kitty, 8, 3, {8, 16}, {0, 8, 3, true}, {0, 0}},
    // Too few cells for any picture.
    {Graphics::Kitty, 7, 30, {8, 16}, {0, 8, 3, false}, {0, 0}},
    {Graphics::Kitty, 80, 2, {8, 16}, {0, 8, 3, false}, {0, 0}},
};

TEST(TermPictureFit, TheLargestWholeScaleThatFitsElseKittyScalesDown) {
  for (const FitCase& c : kCases) {
    SCOPED_TRACE(describe(c));
    const TerminalGeometry geometry{c.columns,      c.rows,         0, 0, c.cell.widthPx, c.cell.heightPx,
                                    c.sixelWidthPx, c.sixelHeightPx};
    EXPECT_EQ(fitPicture(c.graphics, geometry), c.fit);
  }
}

// The painter for each terminal, placed where the host centres it, draws every pixel of the
// picture there at its scale (kitty exactly, sixel in the nearest palette colours).
TEST(TermPictureFit, ThePainterDrawsThePictureAtItsScaleWhereTheHostCentresIt) {
  ImageTestScreen screen;
  for (const FitCase& c : kCases) {
    if (!c.fit.shown) continue;
    SCOPED_TRACE(describe(c));
    const TerminalCellSize cell = c.cell.widthPx > 0 ? c.cell : TerminalCellSize{};
    const TerminalGeometry geometry{c.columns,      c.rows,         0, 0, c.cell.widthPx, c.cell.heightPx,
                                    c.sixelWidthPx, c.sixelHeightPx};
    const auto painter = makePainter(c.graphics, ColorDepth::Direct, BlockShapes::Sextants, geometry);
    ASSERT_EQ(painter->columnsNeeded(), c.fit.columns);
    ASSERT_EQ(painter->rowsNeeded(), c.fit.rows);
    painter->reset((c.rows - painter->rowsNeeded()) / 2, (c.columns - painter->columnsNeeded()) / 2);
    TestTerminal terminal(c.columns, c.rows, cell);
    terminal.write(painter->paint(screen.display.frame(), 0, kRasterHeight - 1));
    if (c.fit.scale > 0) {
      const auto match =
          c.graphics == Graphics::Kitty ? testing::PixelMatch::Exact : testing::PixelMatch::NearestPalette;
      EXPECT_EQ(terminal.wrongPixels(screen.display.frame(), c.origin, match, c.fit.scale), 0);
      continue;
    }
    // Scaled down: one image of the whole raster over the fit's cells at the origin.
    ASSERT_EQ(terminal.kittyImages.size(), 1u);
    const testing::KittyImage& image = terminal.kittyImages.begin()->second;
    EXPECT_EQ(image.width, kRasterWidth);
    EXPECT_EQ(image.height, kRasterHeight);
    EXPECT_EQ(image.columns, c.fit.columns);
    EXPECT_EQ(image.rows, c.fit.rows);
    EXPECT_EQ(image.x, c.origin.column * cell.widthPx);
    EXPECT_EQ(image.y, c.origin.row * cell.heightPx);
  }
}

// XTSMGRAPHICS' answer to reading the sixel geometry, where it was read (status 0).
TEST(TermPictureFit, TheLargestSixelImageComesFromItsReply) {
  const auto reply = [](std::vector<int> parameters) {
    TerminalReply r;
    r.marker = '?';
    r.parameters = std::move(parameters);
    r.final = 'S';
    return r;
  };
  const struct {
    std::vector<int> parameters;
    int width, height;
  } cases[] = {
      {{2, 0, 1000, 1000}, 1000, 1000},
      {{2, 0, 1920, 1080}, 1920, 1080},
      {{2, 3, 1000, 1000}, 0, 0},  // an error
      {{1, 0, 256}, 0, 0},         // the colour registers
      {{2, 0, 1000}, 0, 0},
  };
  for (const auto& c : cases) {
    TerminalAnswers answers;
    noteReply(reply(c.parameters), answers);
    EXPECT_EQ(answers.sixelWidthPx, c.width) << ::testing::PrintToString(c.parameters);
    EXPECT_EQ(answers.sixelHeightPx, c.height) << ::testing::PrintToString(c.parameters);
  }
  EXPECT_NE(probeQueries().find(kSixelGeometryQuery), std::string::npos);
}

// A resize makes the painter choose its scale again: the cells it needs follow.
TEST(TermPictureFit, FittingAgainFollowsTheTerminalsSize) {
  const auto painter = makePainter(Graphics::Kitty, ColorDepth::Direct, BlockShapes::Sextants,
                                   TerminalGeometry{80, 30, 0, 0, 8, 16});
  EXPECT_EQ(painter->columnsNeeded(), 80);
  painter->fit(TerminalGeometry{170, 62, 0, 0, 8, 16});
  EXPECT_EQ(painter->columnsNeeded(), 160);
  EXPECT_EQ(painter->rowsNeeded(), 60);
  painter->fit(TerminalGeometry{60, 20, 0, 0, 8, 16});
  EXPECT_EQ(painter->columnsNeeded(), 53);
  EXPECT_EQ(painter->rowsNeeded(), 20);
}

}  // namespace
}  // namespace zan::platform::term
