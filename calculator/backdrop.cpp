// The backdrop: 100 lines between random points, attempts in black or dark grey drawn anew.
#include "calculator/backdrop.h"

#include <cstdint>

namespace zan::calculator {

namespace {

// The product is formed in double precision, where a 24-bit value times a small whole number is
// exact; in single precision it could round up to the next whole number.
float scaled(console::RandomGenerator& generator, float scale) {
  return static_cast<float>(console::floorReal(static_cast<double>(generator.nextRandom()) * scale));
}

}  // namespace

void drawBackdrop(console::Display& display, console::Graphics& graphics,
                  console::RandomGenerator& generator) {
  display.clearScreen();
  for (float line = 1.0f; line <= 100.0f;) {
    const float x1 = scaled(generator, 640.0f);
    const float y1 = scaled(generator, 480.0f);
    const float x2 = scaled(generator, 640.0f);
    const float y2 = scaled(generator, 480.0f);
    const float color = scaled(generator, 15.0f);
    // Quirk: The backdrop's lines
    // A black or dark grey attempt is dropped whole, its end points too; 15 never comes up.
    if (color == 0.0f || color == 8.0f) continue;
    display.setColor(static_cast<int32_t>(color));
    graphics.drawLine(x1, y1, x2, y2);
    line += 1.0f;
  }
}

}  // namespace zan::calculator
