// Rounding, region-code clipping and the quarter-pixel line walk.
#include "console/line_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "console/run_time_error.h"

namespace zan::console {

namespace {

constexpr int kLeft = 0;
constexpr int kRight = Display::kWidth - 1;
constexpr int kTop = 0;
constexpr int kBottom = Display::kHeight - 1;

constexpr unsigned kLeftBit = 1;
constexpr unsigned kRightBit = 2;
constexpr unsigned kTopBit = 4;
constexpr unsigned kBottomBit = 8;

// Nearest integer, halves to the even neighbour, whatever the floating-point rounding mode.
int16_t toCoordinate(float value, const std::source_location& where) {
  const double x = value;
  if (!(x >= -32768.5 && x <= 32767.5)) raiseRunTimeError(error::kOverflow, where);
  const double below = std::floor(x);
  const double fraction = x - below;
  auto rounded = static_cast<int32_t>(below);
  if (fraction > 0.5 || (fraction == 0.5 && (rounded & 1) != 0)) ++rounded;
  if (rounded < -32768 || rounded > 32767) raiseRunTimeError(error::kOverflow, where);
  return static_cast<int16_t>(rounded);
}

unsigned regionCode(int x, int y) {
  unsigned code = 0;
  if (x < kLeft) code |= kLeftBit;
  if (x > kRight) code |= kRightBit;
  if (y < kTop) code |= kTopBit;
  if (y > kBottom) code |= kBottomBit;
  return code;
}

// numerator / denominator rounded to the nearest integer, halves away from zero, exactly.
int64_t roundedQuotient(int64_t numerator, int64_t denominator) {
  const bool negative = (numerator < 0) != (denominator < 0);
  const int64_t n = numerator < 0 ? -numerator : numerator;
  const int64_t d = denominator < 0 ? -denominator : denominator;
  const int64_t magnitude = (2 * n + d) / (2 * d);
  return negative ? -magnitude : magnitude;
}

// The coordinate of P moved along the line to Q until its other coordinate reaches `edge`.
int moveAlong(int pMoved, int qMoved, int pFixed, int qFixed, int edge) {
  const int64_t shift =
      roundedQuotient(static_cast<int64_t>(qMoved - pMoved) * (edge - pFixed), qFixed - pFixed);
  return pMoved + static_cast<int>(shift);
}

}  // namespace

Graphics::Graphics(Display& display) : display_(display) {}

void Graphics::drawLine(float x1, float y1, float x2, float y2, std::source_location where) {
  const int16_t ax = toCoordinate(x1, where);
  const int16_t ay = toCoordinate(y1, where);
  const int16_t bx = toCoordinate(x2, where);
  const int16_t by = toCoordinate(y2, where);
  lastPoint_ = {bx, by};
  const auto color = static_cast<uint8_t>(std::min(display_.currentColor(), 15));

  int px = ax;
  int py = ay;
  int qx = bx;
  int qy = by;
  unsigned pCode = regionCode(px, py);
  unsigned qCode = regionCode(qx, qy);
  // Every move keeps P between its old place and Q, so an edge once met stays met: this ends.
  while ((pCode | qCode) != 0) {
    if ((pCode & qCode) != 0) return;
    if (pCode == 0) {
      std::swap(px, qx);
      std::swap(py, qy);
      std::swap(pCode, qCode);
    }
    if ((pCode & kLeftBit) != 0) {
      py = moveAlong(py, qy, px, qx, kLeft);
      px = kLeft;
    } else if ((pCode & kRightBit) != 0) {
      py = moveAlong(py, qy, px, qx, kRight);
      px = kRight;
    } else if ((pCode & kTopBit) != 0) {
      px = moveAlong(px, qx, py, qy, kTop);
      py = kTop;
    } else {
      px = moveAlong(px, qx, py, qy, kBottom);
      py = kBottom;
    }
    pCode = regionCode(px, py);
  }
  drawClipped(px, py, qx, qy, color);
}

void Graphics::drawClipped(int xa, int ya, int xb, int yb, uint8_t color) {
  uint8_t* const raster = display_.raster();
  if (ya == yb) {
    const int left = std::min(xa, xb);
    std::memset(raster + ya * Display::kWidth + left, color,
                static_cast<size_t>(std::max(xa, xb) - left + 1));
    display_.markChanged(ya, ya);
    return;
  }
  if (xa > xb) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  const int dx = xb - xa;
  const int n = std::abs(yb - ya);
  const int rowStep = yb > ya ? Display::kWidth : -Display::kWidth;
  // Quirk: The backdrop's lines
  // The minor coordinate moves a quarter pixel early (threshold 1/4, not 1/2).
  int at = ya * Display::kWidth + xa;
  if (n < dx) {
    int e = 4 * n - dx;
    for (int k = 0; k <= dx; ++k, ++at) {
      raster[at] = color;
      if (e >= 0) {
        at += rowStep;
        e += 4 * (n - dx);
      } else {
        e += 4 * n;
      }
    }
  } else {
    // Vertical lines take this walk too: with dx = 0 the error never reaches 0.
    int e = 4 * dx - n;
    for (int k = 0; k <= n; ++k, at += rowStep) {
      raster[at] = color;
      if (e >= 0) {
        ++at;
        e += 4 * (dx - n);
      } else {
        e += 4 * dx;
      }
    }
  }
  display_.markChanged(std::min(ya, yb), std::max(ya, yb));
}

}  // namespace zan::console
