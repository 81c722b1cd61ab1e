// How the raster meets a screen of any size: the opening size, the whole-number scaling that fits,
// the margins, and the expansion of colour numbers through the palette into 32-bit pixels. Every
// host that draws pixels itself (the window, the page) places and expands the raster with these.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/host.h"
#include "platform/pixel_rect.h"

namespace zan::platform {

/// Raster rows, `first` to `last` inclusive; none when `first` is past `last`.
struct RowSpan {
  int first = 0;
  int last = -1;
  [[nodiscard]] constexpr bool empty() const { return first > last; }
};

/// The rows a present is to show: `firstRow`..`lastRow` kept within the raster, or every row when
/// `whole` (the first present, which nothing was drawn before).
constexpr RowSpan rowsToPresent(int firstRow, int lastRow, bool whole) {
  if (whole) return {0, kRasterHeight - 1};
  return {firstRow < 0 ? 0 : firstRow, lastRow > kRasterHeight - 1 ? kRasterHeight - 1 : lastRow};
}

/// The factor the window opens at: the largest whole one for which the raster and a title bar fit
/// a desktop area of `usableWidth` × `usableHeight` (2 on 1600 × 1200, 3 on 2560 × 1600, 4 on
/// 3840 × 2160), at least 1.
int openingScale(int usableWidth, int usableHeight);

/// Where the raster goes when it fills an output of `outputWidth` × `outputHeight` pixels: as large
/// as fits with its shape kept, centred.
PixelRect fillRaster(int outputWidth, int outputHeight);

/// Where the raster goes in an output of `outputWidth` × `outputHeight` pixels: scaled by the
/// largest whole factor that fits (at least 1) and centred; it overhangs an output smaller than it.
PixelRect fitRaster(int outputWidth, int outputHeight);

/// The rectangles of an output of `outputWidth` × `outputHeight` pixels that `place` leaves
/// uncovered (the black margins), none where the raster covers it all.
std::vector<PixelRect> marginsAround(const PixelRect& place, int outputWidth, int outputHeight);

/// The 16 palette colours as 0xAARRGGBB, opaque, each component expanded to 8 bits.
std::array<uint32_t, 16> paletteArgb();

/// Expands one raster row of 640 colour numbers through `palette` into `destination`, each pixel
/// repeated `factor` times (640 × `factor` pixels): the row of a picture scaled by a whole factor.
void expandRowScaled(const uint8_t* row, int factor, uint32_t* destination,
                     const std::array<uint32_t, 16>& palette);

/// Expands raster rows firstRow..lastRow (inclusive) of `pixels` into `destination`, whose first row
/// is `firstRow` and whose rows are `pitchBytes` apart.
void expandRows(const uint8_t* pixels, int firstRow, int lastRow, uint32_t* destination, int pitchBytes,
                const std::array<uint32_t, 16>& palette);

}  // namespace zan::platform
