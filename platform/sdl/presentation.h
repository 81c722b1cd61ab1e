// How the raster meets the window: the opening size, the whole-number scaling that fits, and the
// expansion of colour numbers through the palette into 32-bit pixels.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host.h"

namespace zan::platform {

/// A rectangle in output pixels.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

/// The factor the window opens at: 2 where a desktop area of `usableWidth` × `usableHeight` has
/// room for twice the raster and a title bar, else 1.
int openingScale(int usableWidth, int usableHeight);

/// Where the raster goes in an output of `outputWidth` × `outputHeight` pixels: scaled by the
/// largest whole factor that fits (at least 1) and centred; it overhangs an output smaller than it.
PixelRect fitRaster(int outputWidth, int outputHeight);

/// The 16 palette colours as 0xAARRGGBB, opaque, each component expanded to 8 bits.
std::array<uint32_t, 16> paletteArgb();

/// Expands raster rows firstRow..lastRow (inclusive) of `pixels` into `destination`, whose first row
/// is `firstRow` and whose rows are `pitchBytes` apart.
void expandRows(const uint8_t* pixels, int firstRow, int lastRow, uint32_t* destination, int pitchBytes,
                const std::array<uint32_t, 16>& palette);

}  // namespace zan::platform
