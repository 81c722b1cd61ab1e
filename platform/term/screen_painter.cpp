// The five ways of drawing behind one interface: character cells (in colour or as text only), sixel
// images, kitty graphics and plain lines.
#include "platform/term/screen_painter.h"

#include <optional>
#include <type_traits>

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

// The image modes show the raster's own cursor, so the terminal's stays hidden. The picture's size
// follows the terminal's, so each fit makes the screen anew.
template <typename Screen>
class ImagePainter final : public ScreenPainter {
 public:
  ImagePainter(Graphics graphics, std::string_view onReset, const TerminalGeometry& geometry)
      : graphics_(graphics), onReset_(onReset) {
    fit(geometry);
  }
  int columnsNeeded() const override { return needed_.columns; }
  int rowsNeeded() const override { return needed_.rows; }
  void fit(const TerminalGeometry& geometry) override {
    // Where the terminal does not tell its cell size, the picture's own.
    const TerminalCellSize cell{geometry.cellWidthPx > 0 ? geometry.cellWidthPx : kCellWidth,
                                geometry.cellHeightPx > 0 ? geometry.cellHeightPx : kCellHeight};
    // Too small for the picture, the screen is made all the same: the host asks to be enlarged.
    needed_ = fitPicture(graphics_, geometry);
    if constexpr (std::is_same_v<Screen, KittyScreen>) {
      screen_.emplace(cell, kFirstKittyImageId, needed_);
    } else {
      screen_.emplace(cell, needed_.scale);
    }
    pendingReset_ = true;
  }
  void reset(int originRow, int originColumn) override {
    screen_->setOrigin({originRow, originColumn});
    screen_->invalidate();
    pendingReset_ = true;
  }
  std::string paint(const Frame& frame, int, int) override {
    std::string bytes;
    if (pendingReset_) bytes = std::string(onReset_) + std::string(kHideCursor);
    pendingReset_ = false;
    return bytes + screen_->update(frame);
  }

 private:
  Graphics graphics_;
  std::string_view onReset_;
  std::optional<Screen> screen_;
  PictureFit needed_;
  bool pendingReset_ = true;
};

}  // namespace

std::unique_ptr<ScreenPainter> makePainter(Graphics graphics, ColorDepth depth, BlockShapes shapes,
                                           const TerminalGeometry& geometry) {
  switch (graphics) {
    case Graphics::Kitty:
      return std::make_unique<ImagePainter<KittyScreen>>(graphics, kKittyDeleteAllImages, geometry);
    case Graphics::Sixel:
      return std::make_unique<ImagePainter<SixelScreen>>(graphics, std::string_view(), geometry);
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
