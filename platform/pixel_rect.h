// A rectangle of pixels, for the hosts that place the raster or parts of it.
#pragma once

namespace zan::platform {

/// A rectangle in pixels: its top-left corner and its size.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace zan::platform
