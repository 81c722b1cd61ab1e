// Solid lines on the graphics screen: end points rounded to 16-bit integers, clipped to the screen
// by region codes, and drawn in integers straight into the display's raster.
#pragma once

#include <cstdint>
#include <source_location>

#include "console/display.h"

namespace zan::console {

/// The graphics cursor: the second end point of the last line drawn, before clipping.
struct GraphicsPoint {
  int16_t x = 0;
  int16_t y = 0;

  friend bool operator==(const GraphicsPoint&, const GraphicsPoint&) = default;
};

class Graphics {
 public:
  /// Line drawing on `display`, which must outlive it; `lastPoint` starts at (0, 0).
  explicit Graphics(Display& display);

  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  /// Draws the solid line from (x1, y1) to (x2, y2) in Display::currentColor(), limited to 15.
  /// Coordinates are rounded to the nearest integer, halves to even; the line is clipped to the
  /// screen and its pixels are replaced directly in the raster (the rows touched are marked
  /// changed). `lastPoint` becomes the rounded, unclipped second point, even when nothing is drawn.
  /// Neither the text cursor nor the text grid changes. A coordinate that does not round into
  /// −32,768 … 32,767 (or is not a number) raises "Overflow" before anything is changed.
  void drawLine(float x1, float y1, float x2, float y2,
                std::source_location where = std::source_location::current());
  /// The graphics cursor as the last `drawLine` left it.
  [[nodiscard]] GraphicsPoint lastPoint() const { return lastPoint_; }

 private:
  void drawClipped(int xa, int ya, int xb, int yb, uint8_t color);

  Display& display_;
  GraphicsPoint lastPoint_;
};

}  // namespace zan::console
