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

constexpr uint32_t kFirstId = 500;

TEST(TermKittyGraphics, TheWholeRasterComesBackExactlyAtEveryCellSize) {
  ImageTestScreen screen;
  for (const TerminalCellSize cellSize : testing::kImageTestCellSizes) {
    SCOPED_TRACE(testing::describe(cellSize));
    const ScreenOrigin origin{1, 4};
    TestTerminal terminal = testing::terminalWithRoom(cellSize);
    KittyScreen kitty(cellSize, kFirstId);
    kitty.setOrigin(origin);
    terminal.write(kitty.update(screen.display.frame()));
    EXPECT_EQ(terminal.wrongPixels(screen.display.frame(), origin, testing::PixelMatch::Exact), 0);
    EXPECT_EQ(static_cast<int>(terminal.kittyImages.size()), kitty.tileCount());
    EXPECT_EQ(terminal.kittyImages.begin()->first, kFirstId);
    EXPECT_EQ(terminal.kittyImages.rbegin()->first, kFirstId + static_cast<uint32_t>(kitty.tileCount()) - 1);
    EXPECT_EQ(kitty.update(screen.display.frame()), "");
  }
}

TEST(TermKittyGraphics, AChangeSendsItsTilesAgainUnderTheirIds) {
  for (const TerminalCellSize cellSize : testing::kImageTestCellSizes) {
    SCOPED_TRACE(testing::describe(cellSize));
    ImageTestScreen screen;
    TestTerminal terminal = testing::terminalWithRoom(cellSize);
    KittyScreen kitty(cellSize, kFirstId);
    terminal.write(kitty.update(screen.display.frame()));

    screen.display.invertCell(11, 41, false, 12);  // every pixel of 320–327 by 160–175
    const int chunksBefore = terminal.kittyChunks;
    const std::string bytes = kitty.update(screen.display.frame());
    terminal.write(bytes);
    const int tileWidthPx = cellSize.widthPx * KittyScreen::kTileCellColumns;
    const int tileRows = 175 / cellSize.heightPx - 160 / cellSize.heightPx + 1;
    const int tileColumns = 327 / tileWidthPx - 320 / tileWidthPx + 1;
    EXPECT_EQ(terminal.kittyChunks - chunksBefore, tileRows * tileColumns);
    EXPECT_EQ(static_cast<int>(terminal.kittyImages.size()), kitty.tileCount())
        << "the old tiles were replaced";
    EXPECT_EQ(terminal.wrongPixels(screen.display.frame(), {}, testing::PixelMatch::Exact), 0);
    EXPECT_LT(bytes.size(), 1200u);
  }
}

TEST(TermKittyGraphics, LargeImagesGoInChunks) {
  std::vector<uint8_t> noise(static_cast<size_t>(kRasterWidth * kRasterHeight));
  std::mt19937 random(3);
  for (uint8_t& pixel : noise) pixel = static_cast<uint8_t>(random() % 16);
  TestTerminal terminal(100, 40, {8, 16});
  const std::string bytes = encodeKittyImage(noise.data(), {0, 0, kRasterWidth, kRasterHeight}, 9);
  terminal.write(bytes);
  EXPECT_GT(terminal.kittyChunks, 10);
  ASSERT_EQ(terminal.kittyImages.size(), 1u);
  const testing::KittyImage& image = terminal.kittyImages.at(9);
  ASSERT_EQ(image.width, kRasterWidth);
  ASSERT_EQ(image.height, kRasterHeight);
  int wrong = 0;
  for (size_t at = 0; at < noise.size(); ++at) wrong += image.pixels[at] != paletteRgb(noise[at]) ? 1 : 0;
  EXPECT_EQ(wrong, 0);
}

TEST(TermKittyGraphics, TheQueryIsAOnePixelImage) {
  EXPECT_EQ(kKittyGraphicsQuery, "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\");
  EXPECT_EQ(testing::decodeBase64("AAAA"), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(TermKittyGraphics, RepliesAreFoundInWhatTheTerminalSends) {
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
