// Lines on the raster: rounding of the end points, the quarter-pixel rule, clipping with its rounding
// and role exchange, the graphics cursor, and what a line leaves alone.
#include "console/line_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "console/display.h"
#include "console/random_generator.h"
#include "console/run_time_error.h"
#include "tests/support/fake_host.h"

namespace zan::console {
namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// The pixels of the line from (xa, ya) to (xb, yb) on the screen, by the closed formulas of the
// quarter-pixel rule (an oracle for the walk the drawing uses).
PixelSet quarterPixelLine(int xa, int ya, int xb, int yb) {
  PixelSet pixels;
  // A single point has dx and n both 0 and would divide by zero in the steep formula below, so it
  // must be caught here along with the horizontal lines.
  if (ya == yb) {
    for (int x = std::min(xa, xb); x <= std::max(xa, xb); ++x) pixels.insert({x, ya});
    return pixels;
  }
  // Walking from the left end makes both drawing directions give the same pixels. The
  // quarter-pixel rounding is not symmetric, so without the exchange (4,1)-(0,0) would differ from
  // (0,0)-(4,1).
  if (xa > xb) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  const int dx = xb - xa;
  const int n = std::abs(yb - ya);
  const int d = yb > ya ? 1 : -1;
  if (n < dx) {
    // The offset is k * n / dx plus three quarters, rounded down. With dx 8 and n 1, k = 1 gives
    // 28 / 32 = 0 and k = 2 gives 32 / 32 = 1, so the row changes at the third pixel. The sign d
    // is applied after the division, because integer division rounds towards zero and a negative
    // operand would round the other way.
    for (int k = 0; k <= dx; ++k) pixels.insert({xa + k, ya + d * ((4 * k * n + 3 * dx) / (4 * dx))});
  } else {
    // Steep lines step by row and derive x. Exact diagonals come here too: with n equal to dx the
    // offset is k plus three quarters, which rounds down to k.
    for (int k = 0; k <= n; ++k) pixels.insert({xa + (4 * k * dx + 3 * n) / (4 * n), ya + d * k});
  }
  return pixels;
}

// Graphics draws into the display's raster, and the tests read the result back pixel by pixel. The
// members are declared in the order in which they depend on each other.
class LineDrawingTest : public ::testing::Test {
 protected:
  // Every pixel not colour 0; each must be `color`.
  PixelSet litPixels(uint8_t color) const {
    PixelSet pixels;
    for (int y = 0; y < Display::kHeight; ++y) {
      for (int x = 0; x < Display::kWidth; ++x) {
        const uint8_t p = display_.pixel(x, y);
        if (p == 0) continue;
        // A wrong colour is reported but the pixel still joins the set, so the comparison of
        // shapes that follows stays meaningful.
        EXPECT_EQ(p, color) << x << "," << y;
        pixels.insert({x, y});
      }
    }
    return pixels;
  }

  testing::FakeHost host_;
  Display display_{host_};
  Graphics graphics_{display_};
};

// The coordinates are floats because rounding to whole pixels is part of what is tested; the set
// holds the pixels expected after rounding and clipping.
struct LineCase {
  float x1, y1, x2, y2;
  PixelSet pixels;
};

TEST_F(LineDrawingTest, ShortLinesSetExactlyTheirPixels) {
  const std::vector<LineCase> cases = {
      {0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {0, 0, 1, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {1, 4, 0, 0, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      {10, 5, 2, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}}},
      {7, 7, 7, 7, {{7, 7}}},
      {3, 9, 3, 6, {{3, 6}, {3, 7}, {3, 8}, {3, 9}}},
      // The minor coordinate moves once the line is a quarter pixel past the row.
      {0, 0, 8, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
      {0, 1, 8, 0, {{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}},
      // End points round to the nearest integer, halves to even.
      {0.5f, 0, 2.5f, 0, {{0, 0}, {1, 0}, {2, 0}}},
      {1.5f, 3.5f, 1.5f, 3.5f, {{2, 4}}},
      {-0.5f, 0.49f, 0.51f, 1.5f, {{0, 0}, {1, 1}, {1, 2}}},
      // Clipping rounds halves away from zero: 0 + 1/2 gives 1, 2 − 1/2 gives 1.
      {-1, 0, 1, 1, {{0, 1}, {1, 1}}},
      {-1, 2, 1, 1, {{0, 1}, {1, 1}}},
      // Through the corner exactly, and just past it.
      {-5, 5, 5, -5, {{0, 0}}},
      {-10, 5, 5, -10, {}},
      {639, 479, 639, 479, {{639, 479}}},
      {700, 100, 800, 200, {}},
      {-5, -5, -1, 600, {}},
  };
  for (const LineCase& c : cases) {
    display_.clearScreen();
    display_.setColor(13);
    // Rounding comes before the walk: (-0.5, 0.49)-(0.51, 1.5) becomes (0,0)-(1,2), and its steep
    // walk gives x 0, 1, 1 for the rows 0, 1, 2.
    graphics_.drawLine(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(litPixels(13), c.pixels) << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
  }
}

// drawnFrom and drawnTo are the end points after clipping, written out by hand, and count is the
// number of pixels between them.
struct ClippedCase {
  int x1, y1, x2, y2;
  Pixel drawnFrom, drawnTo;
  size_t count;
};

TEST_F(LineDrawingTest, LongAndClippedLinesFollowTheQuarterPixelRule) {
  const std::vector<ClippedCase> cases = {
      // The backdrop's first line: steep, drawn from its left end.
      {451, 256, 370, 138, {370, 138}, {451, 256}, 119},
      // Starts below the screen; (−489 × −7) / −96 = −35.66 moves it to x 459.
      {495, 486, 6, 390, {459, 479}, {6, 390}, 454},
      {-10, 0, 10, 10, {0, 5}, {10, 10}, 11},
      {10, 10, 700, 10, {10, 10}, {639, 10}, 630},
      {-100, 240, 740, 240, {0, 240}, {639, 240}, 640},
      {5, 470, 5, 600, {5, 470}, {5, 479}, 10},
      {100, -50, 150, 50, {125, 0}, {150, 50}, 51},
      // The left edge first, then the top edge, for the same end.
      {-10, -30, 30, 10, {20, 0}, {30, 10}, 11},
      // Both ends clipped, the roles exchanged between them.
      {-10, 100, 700, 150, {0, 101}, {639, 146}, 640},
      {-32768, -32768, 32767, 32767, {0, 0}, {479, 479}, 480},
  };
  for (const ClippedCase& c : cases) {
    display_.clearScreen();
    display_.setColor(4);
    graphics_.drawLine(static_cast<float>(c.x1), static_cast<float>(c.y1), static_cast<float>(c.x2),
                       static_cast<float>(c.y2));
    // The formulas start from the clipped, rounded ends, as the drawing does. Taking the slope of
    // the unclipped line instead could put single pixels on a neighbouring row or column.
    const PixelSet expected =
        quarterPixelLine(c.drawnFrom.first, c.drawnFrom.second, c.drawnTo.first, c.drawnTo.second);
    // This checks the table itself: a line has one pixel more than its longer span, as in 459 - 6
    // + 1 = 454. A mistyped end point stops the test before the drawing is judged.
    ASSERT_EQ(expected.size(), c.count) << c.x1 << "," << c.y1;
    EXPECT_EQ(litPixels(4), expected) << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
  }
}

TEST_F(LineDrawingTest, FirstBackdropLineBeginsAsGiven) {
  display_.setColor(4);
  graphics_.drawLine(451, 256, 370, 138);
  const PixelSet lit = litPixels(4);
  // From (370,138) the spans are dx 81 and n 118. Row 2 gives (4 * 2 * 81 + 354) / 472 = 2 and row
  // 3 gives 1326 / 472 = 2, so x stays at 372 for two rows.
  for (const Pixel& p : std::vector<Pixel>{
           {370, 138}, {371, 139}, {372, 140}, {372, 141}, {373, 142}, {374, 143}, {374, 144}, {375, 145}}) {
    EXPECT_TRUE(lit.contains(p)) << p.first << "," << p.second;
  }
  // These two are the pixels a walk would set if it moved x one row too late.
  EXPECT_FALSE(lit.contains({371, 140}));
  EXPECT_FALSE(lit.contains({373, 141}));
  EXPECT_EQ(lit.size(), 119u);
}

// Every line between two points of an 8 × 8 square, against the closed formulas.
TEST_F(LineDrawingTest, AllShortLinesMatchTheClosedFormulas) {
  display_.setColor(15);
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      // Each number from 0 to 63 packs one point, x in the remainder and y in the quotient by 8,
      // so the loops cover both directions of each line and the single points.
      const int xa = a % 8, ya = a / 8, xb = b % 8, yb = b / 8;
      // The offset of 100 keeps the square away from the screen's edges, so no clipping takes part
      // and a stray pixel on any side would land on the raster.
      graphics_.drawLine(static_cast<float>(xa + 100), static_cast<float>(ya + 100),
                         static_cast<float>(xb + 100), static_cast<float>(yb + 100));
      PixelSet lit;
      for (int y = 100; y < 108; ++y) {
        for (int x = 100; x < 108; ++x) {
          if (display_.pixel(x, y) != 0) lit.insert({x - 100, y - 100});
          // Wiping just the square avoids clearing the whole screen 4096 times. Pixels set outside
          // it stay and are caught by the check after the loops.
          display_.setPixel(x, y, 0);
        }
      }
      ASSERT_EQ(lit, quarterPixelLine(xa, ya, xb, yb))
          << "(" << xa << "," << ya << ")-(" << xb << "," << yb << ")";
    }
  }
  EXPECT_TRUE(litPixels(15).empty());
}

// Long lines across the whole screen, end points from the generator, against the closed formulas.
TEST_F(LineDrawingTest, LongLinesMatchTheClosedFormulas) {
  RandomGenerator generator;
  for (int i = 0; i < 300; ++i) {
    const auto coordinate = [&](int scale) {
      // The expected set knows no clipping, so the coordinates must lie on the screen. For a
      // random value from 0 up to but not including 1 the result runs from 0 to scale - 1.
      return static_cast<int>(std::floor(static_cast<double>(generator.nextRandom()) * scale));
    };
    const int xa = coordinate(640), ya = coordinate(480), xb = coordinate(640), yb = coordinate(480);
    display_.clearScreen();
    display_.setColor(6);
    graphics_.drawLine(static_cast<float>(xa), static_cast<float>(ya), static_cast<float>(xb),
                       static_cast<float>(yb));
    ASSERT_EQ(litPixels(6), quarterPixelLine(xa, ya, xb, yb))
        << "(" << xa << "," << ya << ")-(" << xb << "," << yb << ")";
  }
}

TEST_F(LineDrawingTest, LastPointIsTheRoundedUnclippedSecondPoint) {
  struct Case {
    float x1, y1, x2, y2;
    GraphicsPoint last;
  };
  for (const Case& c :
       {Case{0, 0, 4, 1, {4, 1}}, Case{700, 100, 800, 200, {800, 200}}, Case{495, 486, 6, 390, {6, 390}},
        Case{6, 390, 495, 486, {495, 486}}, Case{0, 0, 2.5f, -1.5f, {2, -2}}, Case{0, 0, -0.5f, 3.5f, {0, 4}},
        Case{0, 0, -32768.5f, 32767.4f, {-32768, 32767}}}) {
    // The second point is kept even when it lies off the screen or the line is not visible at all,
    // as with (800, 200). Halves go to even: (2.5, -1.5) is kept as (2, -2).
    graphics_.drawLine(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(graphics_.lastPoint(), c.last) << c.x2 << "," << c.y2;
  }
}

TEST_F(LineDrawingTest, CoordinatesOutsideSixteenBitsRaiseOverflowAndChangeNothing) {
  display_.setColor(2);
  // A valid line first gives the raster and the last point known contents that a refused line
  // could spoil.
  graphics_.drawLine(1, 1, 5, 5);
  const std::vector<uint8_t> before(display_.raster(),
                                    display_.raster() + Display::kWidth * Display::kHeight);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x1, y1, x2, y2;
  };
  // The limits apply after rounding: 32767.5 goes to the even 32768 and is too large, and -32768.6
  // goes to -32769. The NaN compares false with both limits, so a test for "too small or too
  // large" alone would let it through.
  for (const Case& c : {Case{0, 0, 32767.5f, 0}, Case{-32768.6f, 0, 0, 0}, Case{0, 40000, 0, 0},
                        Case{0, 0, 0, -1e30f}, Case{nan, 0, 0, 0}}) {
    try {
      graphics_.drawLine(c.x1, c.y1, c.x2, c.y2);
      ADD_FAILURE() << "no error for (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.reason, ProgramEnd::Reason::RunTimeError);
      EXPECT_EQ(end.errorCode, error::kOverflow);
    }
    EXPECT_EQ(graphics_.lastPoint(), (GraphicsPoint{5, 5}));
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), display_.raster()));
}

TEST_F(LineDrawingTest, PixelsAreReplacedAndTextAndCursorStay) {
  display_.setColor(3);
  display_.placeCursor(2, 1);
  display_.write("AB");
  display_.setColor(12);
  graphics_.drawLine(0, 20, 30, 20);
  graphics_.drawLine(4, 16, 4, 31);
  EXPECT_EQ(display_.cursorRow(), 2);
  EXPECT_EQ(display_.cursorColumn(), 3);
  EXPECT_EQ(display_.character(2, 1), 'A');
  EXPECT_EQ(display_.character(2, 2), 'B');
  for (int x = 0; x <= 30; ++x) EXPECT_EQ(display_.pixel(x, 20), 12) << x;
  for (int y = 16; y <= 31; ++y) EXPECT_EQ(display_.pixel(4, y), 12) << y;
  EXPECT_EQ(display_.currentColor(), 12);
}

// A host that remembers the rows of the last present.
class RowRecordingHost : public testing::FakeHost {
 public:
  void present(const platform::Frame&, int firstRow, int lastRow) override {
    // The base method is not called, so the count it would keep has to be raised here.
    ++presents;
    first = firstRow;
    last = lastRow;
  }
  int first = -1;
  int last = -1;
};

TEST(LineDrawingPresentTest, MarksTheRowsTheLineTouched) {
  RowRecordingHost host;
  Display display(host);
  Graphics graphics(display);
  // This first present takes care of whatever rows a new display has marked, so the ranges below
  // come from the lines alone.
  display.present();
  struct Case {
    float x1, y1, x2, y2;
    int first, last;
  };
  // The range follows the clipped line and not the given points: a start at y 486 marks rows up to
  // 479, and one at y -40 marks from row 0. Drawing upwards still gives the smaller row first.
  for (const Case& c : {Case{10, 300, 20, 120, 120, 300}, Case{0, 7, 639, 7, 7, 7},
                        Case{495, 486, 6, 390, 390, 479}, Case{5, -40, 5, 3, 0, 3}}) {
    graphics.drawLine(c.x1, c.y1, c.x2, c.y2);
    const int presents = host.presents;
    display.present();
    EXPECT_EQ(host.presents, presents + 1);
    EXPECT_EQ(host.first, c.first) << c.y1;
    EXPECT_EQ(host.last, c.last) << c.y1;
  }
}

}  // namespace
}  // namespace zan::console
