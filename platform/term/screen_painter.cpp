// The five ways of drawing behind one interface: character cells (in colour or as text only), sixel
// images, kitty graphics and plain lines.
#include "platform/term/screen_painter.h"

#include "platform/glyphs.h"
#include "platform/term/cell_screen.h"
#include "platform/term/control_sequences.h"
#include "platform/term/kitty_graphics.h"
#include "platform/term/line_screen.h"
#include "platform/term/sixel.h"
#include "platform/term/terminal_answers.h"
#include "platform/term/terminal_host.h"

namespace zan::platform::term {
namespace {

// The first of the kitty images' ids: clear of the probe's.
constexpr uint32_t kFirstKittyImageId = 1000;

class CellPainter final : public ScreenPainter {
 public:
  CellPainter(CellMode mode, ColorDepth depth, BlockShapes shapes) : screen_(kGlyphs, mode, depth, shapes) {}
  int columnsNeeded() const override { return kTextColumns; }
  int rowsNeeded() const override { return kTextRows; }
  void reset(int originRow, int originColumn) override {
    screen_.setOrigin({originRow, originColumn});
    // The host clears the terminal after a reset.
    screen_.cleared();
  }
  std::string paint(const Frame& frame, int firstRow, int lastRow) override {
    return screen_.update(frame, firstRow, lastRow);
  }

 private:
  CellScreen screen_;
};

// Lines need no size: they are written one after another, whatever the terminal's width.
class LinePainter final : public ScreenPainter {
 public:
  int columnsNeeded() const override { return 0; }
  int rowsNeeded() const override { return 0; }
  void reset(int, int) override { screen_.redraw(); }
  std::string paint(const Frame& frame, int, int) override { return screen_.show(frame); }
  std::string settle() override { return screen_.settle(); }

 private:
  LineScreen screen_;
};

int cellsFor(int pixels, int cellPx) {
  return (pixels + cellPx - 1) / cellPx;
}

// The image modes show the raster's own cursor, so the terminal's stays hidden.
template <typename Screen>
class ImagePainter final : public ScreenPainter {
 public:
  ImagePainter(Screen screen, TerminalCellSize cell, int spareRows, std::string_view onReset)
      : screen_(std::move(screen)), cell_(cell), spareRows_(spareRows), onReset_(onReset) {}
  int columnsNeeded() const override { return cellsFor(kRasterWidth, cell_.widthPx); }
  int rowsNeeded() const override { return cellsFor(kRasterHeight, cell_.heightPx) + spareRows_; }
  void reset(int originRow, int originColumn) override {
    screen_.setOrigin({originRow, originColumn});
    screen_.invalidate();
    pendingReset_ = true;
  }
  std::string paint(const Frame& frame, int, int) override {
    std::string bytes;
    if (pendingReset_) bytes = std::string(onReset_) + std::string(kHideCursor);
    pendingReset_ = false;
    return bytes + screen_.update(frame);
  }

 private:
  Screen screen_;
  TerminalCellSize cell_;
  int spareRows_ = 0;
  std::string_view onReset_;
  bool pendingReset_ = true;
};

}  // namespace

std::unique_ptr<ScreenPainter> makePainter(Graphics graphics, ColorDepth depth, BlockShapes shapes,
                                           const TerminalGeometry& geometry) {
  // Where the terminal does not tell its cell size, the picture's own.
  const TerminalCellSize cell{geometry.cellWidthPx > 0 ? geometry.cellWidthPx : kCellWidth,
                              geometry.cellHeightPx > 0 ? geometry.cellHeightPx : kCellHeight};
  switch (graphics) {
    case Graphics::Kitty:
      return std::make_unique<ImagePainter<KittyScreen>>(KittyScreen(cell, kFirstKittyImageId), cell, 0,
                                                         kKittyDeleteAllImages);
    case Graphics::Sixel:
      // A row to spare below the picture: an image that reached the last row would scroll it.
      return std::make_unique<ImagePainter<SixelScreen>>(SixelScreen(cell), cell, 1, std::string_view());
    case Graphics::Text:
      return std::make_unique<CellPainter>(CellMode::Text, depth, shapes);
    case Graphics::Lines:
      return std::make_unique<LinePainter>();
    case Graphics::Auto:
    case Graphics::Cells:
      break;
  }
  return std::make_unique<CellPainter>(CellMode::Picture, depth, shapes);
}

}  // namespace zan::platform::term
