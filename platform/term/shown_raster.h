// The pixels an image mode has sent the terminal, so that an update sends only what changed, in
// pieces that start on the terminal's own cells.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host.h"
#include "platform/pixel_rect.h"

namespace zan::platform::term {

/// The size of one terminal cell in the terminal's pixels, as the terminal reports it; both at least 1.
struct TerminalCellSize {
  int widthPx = kCellWidth;
  int heightPx = kCellHeight;
};

/// How big an image mode shows the raster in the terminal.
struct PictureFit {
  /// Each raster pixel as scale × scale terminal pixels; 0 where the whole raster is scaled down
  /// into the cells (kitty graphics only).
  int scale = 1;
  /// The terminal cells the picture takes, with any row kept free below it; where the terminal is
  /// too small to show it, the fewest it needs.
  int columns = 0;
  int rows = 0;
  bool shown = true;
  friend bool operator==(const PictureFit&, const PictureFit&) = default;
};

/// The raster as the terminal was last sent it.
class ShownRaster {
 public:
  /// Nothing is known to be shown yet.
  ShownRaster();

  /// Forgets what is shown (after the terminal was cleared, resized or taken back): every pixel
  /// counts as changed until the next `record`.
  void forget();

  /// The columns x (first, one past last) within `area` of the pixels where `pixels` (a raster)
  /// differs from what is shown, rounded out to multiples of `cellWidthPx` and cut to `area`; all of
  /// `area`'s width when nothing is known; empty when nothing in `area` changed.
  [[nodiscard]] std::optional<std::pair<int, int>> changedColumns(const uint8_t* pixels, PixelRect area,
                                                                  int cellWidthPx) const;

  /// Notes that the terminal now shows `pixels` (a raster).
  void record(const uint8_t* pixels);

 private:
  std::vector<uint8_t> pixels_;
  bool known_ = false;
};

}  // namespace zan::platform::term
