// Rasters for the image modes' tests: lines of every colour under rows of text, and changes to them.
#pragma once

#include <algorithm>
#include <random>
#include <string>

#include "console/display.h"
#include "console/line_drawing.h"
#include "tests/support/fake_host.h"
#include "tests/term/test_terminal.h"

namespace zan::platform::term::testing {

/// Terminal cell sizes to test at: the raster's own, larger, and ones that do not divide it.
inline constexpr TerminalCellSize kImageTestCellSizes[] = {{8, 16}, {10, 20}, {9, 17}, {7, 13}};

/// A terminal with room for the raster at `scale` and a few cells around it.
inline TestTerminal terminalWithRoom(TerminalCellSize cellSize, int scale = 1) {
  return TestTerminal(std::max(100, 700 * scale / cellSize.widthPx + 1), 600 * scale / cellSize.heightPx + 1,
                      cellSize);
}

/// A cell size as a test's trace shows it.
inline std::string describe(TerminalCellSize cellSize) {
  return std::to_string(cellSize.widthPx) + " x " + std::to_string(cellSize.heightPx) + " pixel cells";
}

/// Cell sizes with the whole scales to test them at: scaled cell rows start part way through a
/// raster row where the cell height does not divide them.
struct Scaled {
  TerminalCellSize cellSize;
  int scale;
};
inline constexpr Scaled kScaledCells[] = {{{8, 16}, 1}, {{10, 20}, 1}, {{9, 17}, 1}, {{7, 13}, 1},
                                          {{8, 16}, 2}, {{9, 17}, 2},  {{7, 13}, 3}};

inline std::string describe(const Scaled& scaled) {
  return describe(scaled.cellSize) + " at scale " + std::to_string(scaled.scale);
}

/// A display with a backdrop of lines in all 16 colours and rows of text over it.
class ImageTestScreen {
 public:
  ImageTestScreen() {
    std::mt19937 random(29);
    std::uniform_int_distribution<int> x(0, kRasterWidth - 1);
    std::uniform_int_distribution<int> y(0, kRasterHeight - 1);
    for (int line = 0; line < 120; ++line) {
      display.setColor(line % 16);
      graphics.drawLine(static_cast<float>(x(random)), static_cast<float>(y(random)),
                        static_cast<float>(x(random)), static_cast<float>(y(random)));
    }
    for (int row = 2; row <= 30; row += 4) {
      display.setColor(row % 15 + 1);
      display.placeCursor(row, 3);
      display.write("The quick brown fox jumps over the lazy dog, 0123456789 times.");
    }
  }

  zan::testing::FakeHost host;
  console::Display display{host};
  console::Graphics graphics{display};
};

}  // namespace zan::platform::term::testing
