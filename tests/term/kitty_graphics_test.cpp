// Kitty graphics read back through a small terminal: the raster's exact colours in tiles, only the
// changed tiles sent again under their own ids, chunking, and the probe's query and reply.
#include "platform/term/kitty_graphics.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/term/terminal_colors.h"
#include "tests/term/image_test_frames.h"
#include "tests/term/test_terminal.h"

namespace zan::platform::term {
namespace {

using testing::ImageTestScreen;
using testing::TestTerminal;

// Feeds the bytes from KittyScreen::update into a TestTerminal, which keeps the decoded images by
// id, and compares them with the frame they were made from. update remembers what it has sent, so
// the order of calls counts: the first sends the whole picture, a later one what differs, and the
// terminal must get those bytes in turn. Tile ids count up from this value, left to right and then
// down, so a test finds a tile by adding its index. The last tests do without KittyScreen and
// check the encoder, the query and the reply search directly.
constexpr uint32_t kFirstId = 500;

TEST(TermKittyGraphics, TheWholeRasterComesBackExactlyAtEveryCellSizeAndScale) {
  ImageTestScreen screen;
  for (const auto& [cellSize, scale] : testing::kScaledCells) {
    SCOPED_TRACE(testing::describe(testing::Scaled{cellSize, scale}));
    const ScreenOrigin origin{1, 4};
    TestTerminal terminal = testing::terminalWithRoom(cellSize, scale);
    // At a whole scale the two cell counts stay 0: tiles take their cells from the cell size and
    // the scale.
    KittyScreen kitty(cellSize, kFirstId, {scale, 0, 0});
    kitty.setOrigin(origin);
    terminal.write(kitty.update(screen.display.frame()));
    EXPECT_EQ(terminal.wrongPixels(screen.display.frame(), origin, testing::PixelMatch::Exact, scale), 0);
    EXPECT_EQ(static_cast<int>(terminal.kittyImages.size()), kitty.tileCount());
    // The images are ordered by id, so the first id, the last id and the number of images together
    // prove that the ids run without a gap.
    EXPECT_EQ(terminal.kittyImages.begin()->first, kFirstId);
    EXPECT_EQ(terminal.kittyImages.rbegin()->first, kFirstId + static_cast<uint32_t>(kitty.tileCount()) - 1);
    EXPECT_EQ(kitty.update(screen.display.frame()), "");
  }
}

// Each tile is shown over whole cells that show whole raster pixels: its own size times the scale
// inside the picture, padded out at its right and bottom edges.
TEST(TermKittyGraphics, TilesArePlacedOverTheCellsOfTheirScaledSize) {
  // With 9 by 17 cells at scale 2, a tile is 90 raster pixels wide and shown over 20 columns.
  // Seven tiles cover 630 of the 640 pixels; the 10 left need 20 screen pixels. Three columns are
  // 27, not a whole number of raster pixels, so the edge takes 4: 36 screen pixels, or 18 of the
  // raster.
  const struct {
    TerminalCellSize cellSize;
    int scale;
    int columns, rows;           // an inner tile's c= and r=
    int edgeColumns, edgeWidth;  // the right edge's c= and s=
    int edgeRows, edgeHeight;    // the bottom edge's r= and v=
  } cases[] = {
      {{8, 16}, 1, 10, 1, 10, 80, 1, 16}, {{9, 17}, 1, 10, 1, 2, 18, 1, 17},
      {{9, 17}, 2, 20, 2, 4, 18, 2, 17},  {{8, 16}, 3, 30, 3, 30, 80, 3, 16},
      {{7, 13}, 3, 30, 3, 6, 14, 3, 13},
  };
  ImageTestScreen screen;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::describe(testing::Scaled{c.cellSize, c.scale}));
    TestTerminal terminal = testing::terminalWithRoom(c.cellSize, c.scale);
    KittyScreen kitty(c.cellSize, kFirstId, {c.scale, 0, 0});
    terminal.write(kitty.update(screen.display.frame()));
    // Rounded up so that a partly filled last tile counts: 9-pixel cells give (640 + 89) / 90 = 8.
    const int tileColumns = (kRasterWidth + 10 * c.cellSize.widthPx - 1) / (10 * c.cellSize.widthPx);
    const testing::KittyImage& inner = terminal.kittyImages.at(kFirstId);
    EXPECT_EQ(inner.columns, c.columns);
    EXPECT_EQ(inner.rows, c.rows);
    EXPECT_EQ(inner.width, 10 * c.cellSize.widthPx);
    EXPECT_EQ(inner.height, c.cellSize.heightPx);
    const testing::KittyImage& right =
        terminal.kittyImages.at(kFirstId + static_cast<uint32_t>(tileColumns) - 1);
    EXPECT_EQ(right.columns, c.edgeColumns);
    EXPECT_EQ(right.width, c.edgeWidth);
    EXPECT_EQ(right.x + right.shownWidth,
              c.edgeColumns * c.cellSize.widthPx + (tileColumns - 1) * c.columns * c.cellSize.widthPx);
    const testing::KittyImage& bottom = terminal.kittyImages.rbegin()->second;
    EXPECT_EQ(bottom.rows, c.edgeRows);
    EXPECT_EQ(bottom.height, c.edgeHeight);
    // The terminal stretches an image over its c= and r= cells, so cell counts that do not match
    // the pixel size show up here as a size off the scale.
    for (const auto& [id, image] : terminal.kittyImages) {
      EXPECT_EQ(image.shownWidth, image.width * c.scale) << "image " << id;
      EXPECT_EQ(image.shownHeight, image.height * c.scale) << "image " << id;
    }
  }
}

TEST(TermKittyGraphics, BelowScaleOneTheWholeRasterIsScaledIntoTheCells) {
  ImageTestScreen screen;
  TestTerminal terminal(60, 20, {8, 16});
  // Scale 0 hands the size over to the cell counts: 53 by 20 cells are 424 by 320 screen pixels,
  // so the terminal has to shrink the raster.
  KittyScreen kitty({8, 16}, kFirstId, {0, 53, 20});
  kitty.setOrigin({0, 3});
  EXPECT_EQ(kitty.tileCount(), 1);
  const std::string bytes = kitty.update(screen.display.frame());
  EXPECT_NE(bytes.find("s=640,v=480,i=500,p=1,c=53,r=20,"), std::string::npos);
  terminal.write(bytes);
  ASSERT_EQ(terminal.kittyImages.size(), 1u);
  EXPECT_EQ(terminal.kittyImages.at(kFirstId).x, 3 * 8);

  screen.display.invertCell(11, 41, false, 12);
  terminal.write(kitty.update(screen.display.frame()));
  ASSERT_EQ(terminal.kittyImages.size(), 1u);
  const testing::KittyImage& image = terminal.kittyImages.at(kFirstId);
  EXPECT_EQ(image.placedAt, 2) << "a change sends the image again";
  // Row 160, column 320 is the first pixel of the inverted cell, so it tells the new picture from
  // the old one sent twice.
  EXPECT_EQ(image.pixels[160 * kRasterWidth + 320],
            paletteRgb(screen.display.frame().pixels[160 * kRasterWidth + 320]));
}

TEST(TermKittyGraphics, AChangeSendsItsTilesAgainUnderTheirIds) {
  for (const auto& [cellSize, scale] : testing::kScaledCells) {
    SCOPED_TRACE(testing::describe(testing::Scaled{cellSize, scale}));
    ImageTestScreen screen;
    TestTerminal terminal = testing::terminalWithRoom(cellSize, scale);
    KittyScreen kitty(cellSize, kFirstId, {scale, 0, 0});
    terminal.write(kitty.update(screen.display.frame()));

    screen.display.invertCell(11, 41, false, 12);  // every pixel of 320–327 by 160–175
    const int chunksBefore = terminal.kittyChunks;
    const std::string bytes = kitty.update(screen.display.frame());
    terminal.write(bytes);
    const int tileWidthPx = cellSize.widthPx * KittyScreen::kTileCellColumns;
    // The tile index of the cell's last pixel less that of its first, plus one. Tiles 17 pixels
    // high give 175 / 17 = 10 and 160 / 17 = 9, so two rows; 16 high gives 10 and 10, so one.
    const int tileRows = 175 / cellSize.heightPx - 160 / cellSize.heightPx + 1;
    const int tileColumns = 327 / tileWidthPx - 320 / tileWidthPx + 1;
    // Holds only while a changed tile fits in a single chunk and no unchanged tile is sent.
    EXPECT_EQ(terminal.kittyChunks - chunksBefore, tileRows * tileColumns);
    EXPECT_EQ(static_cast<int>(terminal.kittyImages.size()), kitty.tileCount())
        << "the old tiles were replaced";
    EXPECT_EQ(terminal.wrongPixels(screen.display.frame(), {}, testing::PixelMatch::Exact, scale), 0);
    // A single 80 by 16 tile is 3840 bytes of plain RGB and 5120 in base64, so this bound needs
    // packed pixel data.
    EXPECT_LT(bytes.size(), 1200u);
  }
}

TEST(TermKittyGraphics, LargeImagesGoInChunks) {
  std::vector<uint8_t> noise(static_cast<size_t>(kRasterWidth * kRasterHeight));
  std::mt19937 random(3);
  // Sixteen equally likely colours carry 4 bits a pixel, some 153600 bytes however well they are
  // packed. In base64 that is about 204800, far beyond one chunk of the protocol's 4096. The fixed
  // seed keeps the picture the same in every run.
  for (uint8_t& pixel : noise) pixel = static_cast<uint8_t>(random() % 16);
  TestTerminal terminal(100, 40, {8, 16});
  const std::string bytes = encodeKittyImage(noise.data(), {0, 0, kRasterWidth, kRasterHeight}, 9);
  terminal.write(bytes);
  EXPECT_GT(terminal.kittyChunks, 10);
  ASSERT_EQ(terminal.kittyImages.size(), 1u);
  const testing::KittyImage& image = terminal.kittyImages.at(9);
  // Fatal on a mismatch, because the loop below indexes the image's pixels by the size of the
  // noise.
  ASSERT_EQ(image.width, kRasterWidth);
  ASSERT_EQ(image.height, kRasterHeight);
  int wrong = 0;
  for (size_t at = 0; at < noise.size(); ++at) wrong += image.pixels[at] != paletteRgb(noise[at]) ? 1 : 0;
  EXPECT_EQ(wrong, 0);
}

TEST(TermKittyGraphics, TheQueryIsAOnePixelImage) {
  EXPECT_EQ(kKittyGraphicsQuery, "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\");
  // Four base64 characters are three bytes, just what one pixel takes at f=24.
  EXPECT_EQ(testing::decodeBase64("AAAA"), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(TermKittyGraphics, RepliesAreFoundInWhatTheTerminalSends) {
  // at and length bound the whole reply, from its ESC to the end of the ST. In the third case x
  // and the seven bytes of another reply come first, so it starts at 8. An id that is not a
  // number, or is left out, reads as 0 and the reply still counts; without its terminator it does
  // not.
  const struct {
    std::string input;
    bool found;
    uint32_t imageId;
    bool ok;
    std::string message;
    size_t at;
    size_t length;
  } cases[] = {
      {"\x1b_Gi=31;OK\x1b\\", true, 31, true, "OK", 0, 12},
      {"\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c", true, 31, true, "OK", 0, 12},
      {"x\x1b[?1;2c\x1b_Gi=31,p=1;OK\x1b\\", true, 31, true, "OK", 8, 16},
      {"\x1b_Gi=31;ENOENT:file not found\x1b\\", true, 31, false, "ENOENT:file not found", 0, 31},
      {"\x1b_Gi=3x;OK\x1b\\", true, 0, true, "OK", 0, 12},
      {"\x1b_G;OK\x1b\\", true, 0, true, "OK", 0, 8},
      {"\x1b_Gi=31;OK", false, 0, false, "", 0, 0},
      {"\x1b[?62;4c", false, 0, false, "", 0, 0},
      {"", false, 0, false, "", 0, 0},
  };
  for (const auto& c : cases) {
    const auto found = findKittyGraphicsReply(c.input);
    ASSERT_EQ(found.has_value(), c.found) << c.input.substr(1);
    if (!found) continue;
    EXPECT_EQ(found->reply.imageId, c.imageId) << c.input.substr(1);
    EXPECT_EQ(found->reply.ok, c.ok) << c.input.substr(1);
    EXPECT_EQ(found->reply.message, c.message) << c.input.substr(1);
    EXPECT_EQ(found->at, c.at) << c.input.substr(1);
    EXPECT_EQ(found->length, c.length) << c.input.substr(1);
  }
}

}  // namespace
}  // namespace zan::platform::term
