// Opening size, scaling and palette expansion of the raster.
#include "platform/raster_fit.h"

#include <algorithm>
#include <cstddef>

#include "platform/palette_rgb.h"

namespace zan::platform {

namespace {
// Room kept for the window's title bar and frame when deciding whether twice the raster fits.
constexpr int kDecorationAllowance = 40;
}  // namespace

// Both divisions round down, so the smaller quotient is the largest factor that fits both ways: on
// 2560 × 1600 the width allows 2560 / 640 = 4 but the height only 3. An area too small for the
// raster gives 0, which is raised to 1.
int openingScale(int usableWidth, int usableHeight) {
  return std::max(
      1, std::min(usableWidth / kRasterWidth, (usableHeight - kDecorationAllowance) / kRasterHeight));
}

PixelRect fillRaster(int outputWidth, int outputHeight) {
  // Integer arithmetic: the side that limits the size is filled exactly.
  int width = outputWidth;
  // Multiplies before dividing, since integer division of the two raster sides would lose their
  // ratio.
  int height = outputWidth * kRasterHeight / kRasterWidth;
  // Too tall at full width means the height is the limit, and the width worked out from it cannot
  // exceed the output's.
  if (height > outputHeight) {
    height = outputHeight;
    width = outputHeight * kRasterWidth / kRasterHeight;
  }
  // An odd spare pixel goes right or below: 5 spare columns leave 2 on the left and 3 on the
  // right.
  return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

std::vector<PixelRect> marginsAround(const PixelRect& place, int outputWidth, int outputHeight) {
  std::vector<PixelRect> margins;
  // Clamped because fitRaster can return a negative y; the side strips must stay inside the
  // output.
  const int top = std::max(place.y, 0);
  const int bottom = std::min(place.y + place.height, outputHeight);
  if (top > 0) margins.push_back({0, 0, outputWidth, top});
  if (bottom < outputHeight) margins.push_back({0, bottom, outputWidth, outputHeight - bottom});
  // The side strips span only the rows between the top and bottom ones, so no margins overlap.
  if (place.x > 0) margins.push_back({0, top, place.x, bottom - top});
  if (place.x + place.width < outputWidth)
    margins.push_back({place.x + place.width, top, outputWidth - place.x - place.width, bottom - top});
  return margins;
}

PixelRect fitRaster(int outputWidth, int outputHeight) {
  const int factor = std::max(1, std::min(outputWidth / kRasterWidth, outputHeight / kRasterHeight));
  const int width = kRasterWidth * factor;
  const int height = kRasterHeight * factor;
  // The offsets turn negative on a small output: 600 columns give (600 - 640) / 2 = -20, cutting
  // 20 columns from each side.
  return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

std::array<uint32_t, 16> paletteArgb() {
  std::array<uint32_t, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const Rgb& colour = kPaletteRgb[i];
    colours[i] =
        0xFF000000u | (uint32_t{colour.red} << 16) | (uint32_t{colour.green} << 8) | uint32_t{colour.blue};
  }
  return colours;
}

void expandRowScaled(const uint8_t* row, int factor, uint32_t* destination,
                     const std::array<uint32_t, 16>& palette) {
  for (int x = 0; x < kRasterWidth; ++x) {
    // The mask keeps the index within the 16 entries whatever the upper bits hold: 0x1F picks
    // entry 15.
    const uint32_t colour = palette[row[x] & 0x0F];
    for (int copy = 0; copy < factor; ++copy) *destination++ = colour;
  }
}

void expandRows(const uint8_t* pixels, int firstRow, int lastRow, uint32_t* destination, int pitchBytes,
                const std::array<uint32_t, 16>& palette) {
  // Stepped as bytes because the pitch may exceed a row's 640 × 4 = 2560 bytes.
  auto* rowStart = reinterpret_cast<uint8_t*>(destination);
  for (int y = firstRow; y <= lastRow; ++y) {
    const uint8_t* source = pixels + static_cast<ptrdiff_t>(y) * kRasterWidth;
    auto* target = reinterpret_cast<uint32_t*>(rowStart);
    for (int x = 0; x < kRasterWidth; ++x) target[x] = palette[source[x] & 0x0F];
    rowStart += pitchBytes;
  }
}

}  // namespace zan::platform
