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
