// The palette's colours as 8-bit red, green and blue: what every host that draws them, or tells
// them to a terminal, an image or a canvas, starts from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace zan::platform {

/// A colour as 8-bit red, green and blue.
struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// The palette by colour number, each component through expandComponent.
inline constexpr std::array<Rgb, 16> kPaletteRgb = [] {
  std::array<Rgb, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {expandComponent(kPalette[i].red), expandComponent(kPalette[i].green),
                  expandComponent(kPalette[i].blue)};
  }
  return colours;
}();

/// Palette colour `color` (its low four bits) as 8-bit red, green and blue.
constexpr Rgb paletteRgb(uint8_t color) {
  return kPaletteRgb[color & 0x0F];
}

}  // namespace zan::platform
