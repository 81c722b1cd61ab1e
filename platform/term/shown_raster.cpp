// A copy of the raster last sent, compared row by row with the next.
#include "platform/term/shown_raster.h"

#include <algorithm>
#include <cstring>

namespace zan::platform::term {

// Keeps a private copy of the last recorded raster and finds which columns of a rectangle differ
// from it. The copy starts as zeros that are not compared until record sets known_; forget clears
// that flag and leaves the old pixels unused.
ShownRaster::ShownRaster() : pixels_(static_cast<size_t>(kRasterWidth * kRasterHeight), 0) {}

void ShownRaster::forget() {
  known_ = false;
}

std::optional<std::pair<int, int>> ShownRaster::changedColumns(const uint8_t* pixels, PixelRect area,
                                                               int cellWidthPx) const {
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  if (!known_) return std::pair{area.x, area.x + area.width};
  // The bounds start crossed, so they stay crossed when no row differs, and each differing row can
  // only widen them.
  int first = area.x + area.width;
  int end = area.x;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const size_t rowStart = static_cast<size_t>(y * kRasterWidth);
    const uint8_t* now = pixels + rowStart;
    const uint8_t* before = pixels_.data() + rowStart;
    if (std::memcmp(now + area.x, before + area.x, static_cast<size_t>(area.width)) == 0) continue;
    for (int x = area.x; x < first; ++x) {
      if (now[x] != before[x]) {
        first = x;
        break;
      }
    }
    for (int x = area.x + area.width - 1; x >= end; --x) {
      if (now[x] != before[x]) {
        end = x + 1;
        break;
      }
    }
  }
  if (first >= end) return std::nullopt;
  // Out to whole terminal cells, counted from the raster's left edge.
  first = first / cellWidthPx * cellWidthPx;
  // With 10-pixel cells, changes in columns 13 to 27 give first 13 and end 28, rounded out to 10
  // and 30.
  end = (end + cellWidthPx - 1) / cellWidthPx * cellWidthPx;
  return std::pair{std::max(first, area.x), std::min(end, area.x + area.width)};
}

void ShownRaster::record(const uint8_t* pixels) {
  std::memcpy(pixels_.data(), pixels, pixels_.size());
  known_ = true;
}

}  // namespace zan::platform::term
