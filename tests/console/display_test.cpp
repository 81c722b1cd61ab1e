// Display: writing, wrapping, the past-the-end column, scrolling, control characters and range checks.
#include "console/display.h"

#include <gtest/gtest.h>

#include <string>

#include "console/glyphs.h"
#include "console/run_time_error.h"
#include "tests/support/fake_host.h"

namespace zan::console {
namespace {

class DisplayTest : public ::testing::Test {
 protected:
  testing::FakeHost host;
  Display display{host};
};

TEST_F(DisplayTest, GlyphsAreDrawnOpaqueInTheCurrentColor) {
  display.setColor(9);
  display.placeCursor(2, 3);
  display.write("A");
  const auto& glyph = kGlyphs['A'];
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
      EXPECT_EQ(display.pixel(16 + x, 16 + y), on ? 9 : 0);
    }
  }
  EXPECT_EQ(display.character(2, 3), 'A');
}

}  // namespace
}  // namespace zan::console
