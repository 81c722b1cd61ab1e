// The line-art backdrop behind the intro and entry screens: a cleared screen and 100 lines between
// random points in random colours, drawn from the program's one generator.
#pragma once

#include "console/display.h"
#include "console/line_drawing.h"
#include "console/random_generator.h"

namespace zan::calculator {

/// Clears the screen (cursor to row 1, column 1) and draws 100 lines. Each attempt takes five
/// values from `generator` (first x, first y, second x, second y, colour, scaled by 640, 480, 640,
/// 480 and 15 and rounded down); an attempt whose colour is 0 or 8 is dropped whole and drawn anew.
/// Each accepted line sets its colour with Display::setColor and draws through `graphics`, so the
/// last line's colour stays current afterwards. `graphics` must draw on `display`.
void drawBackdrop(console::Display& display, console::Graphics& graphics,
                  console::RandomGenerator& generator);

}  // namespace zan::calculator
