// Sixel encoding: a band of six rows at a time, one pass per colour that the band uses.
#include "platform/term/sixel.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zan::platform::term {

namespace {

// Turns palette pixels into sixel text and decides which parts of the raster need sending. The
// update walks the terminal's cell rows, asks the shown raster which columns changed in each,
// merges neighbouring changed rows into one rectangle and encodes that behind a cursor position.
// The encoder defines the colours found in the rectangle, then writes its six-row bands colour by
// colour. Moving or invalidating the screen forgets the shown raster, so the next update finds the
// full width of each cell row changed.
constexpr int kBandRows = 6;
constexpr int kColors = 16;
constexpr char kNoPixels = '?';  // the sixel with no bit set
// A run this long or longer is cheaper as "!count" and the sixel.
constexpr int kShortestRepeat = 4;

// Scales 0–63 to 0–100: doubling both sides of the fraction lets the added 63 round to nearest, so
// 21 gives 4263 / 126 = 33.
int percentOf(uint8_t component) {
  return (component * 200 + 63) / 126;
}

void appendRun(std::string& out, char sixel, int count) {
  if (count >= kShortestRepeat) {
    out += '!';
    out += std::to_string(count);
    out += sixel;
  } else {
    out.append(static_cast<size_t>(count), sixel);
  }
}

// One colour's sixels of a band, the sixels with no bit set at the end left out.
void appendColorRow(std::string& out, const std::vector<uint8_t>& bits) {
  size_t end = bits.size();
  while (end > 0 && bits[end - 1] == 0) --end;
  for (size_t at = 0; at < end;) {
    size_t next = at + 1;
    while (next < end && bits[next] == bits[at]) ++next;
    // Six bits give 0–63, which land on '?' to '~'; a column with its first and third rows set has
    // 5 and becomes 'D'.
    appendRun(out, static_cast<char>(kNoPixels + bits[at]), static_cast<int>(next - at));
    at = next;
  }
}

}  // namespace

std::string encodeSixel(const uint8_t* pixels, PixelRect area, int scale) {
  // Output pixel (x, y) shows raster pixel (x / scale, y / scale).
  std::vector<int> sourceColumns(static_cast<size_t>(area.width));
  for (int x = 0; x < area.width; ++x) sourceColumns[static_cast<size_t>(x)] = (area.x + x) / scale;
  const auto sourceRow = [&](int y) { return pixels + static_cast<ptrdiff_t>(y / scale * kRasterWidth); };

  std::array<bool, kColors> used{};
  for (int y = area.y; y < area.y + area.height; y += scale - y % scale) {
    const uint8_t* row = sourceRow(y);
    for (const int x : sourceColumns) used[row[x] & 0x0F] = true;
  }

  std::string out = "\x1bP0;1;0q\"1;1;";
  out += std::to_string(area.width);
  out += ';';
  out += std::to_string(area.height);
  for (int color = 0; color < kColors; ++color) {
    if (!used[static_cast<size_t>(color)]) continue;
    const PaletteEntry& entry = kPalette[static_cast<size_t>(color)];
    out += '#';
    out += std::to_string(color);
    out += ";2;";
    out += std::to_string(percentOf(entry.red));
    out += ';';
    out += std::to_string(percentOf(entry.green));
    out += ';';
    out += std::to_string(percentOf(entry.blue));
  }

  std::array<std::vector<uint8_t>, kColors> bits;
  for (auto& colorBits : bits) colorBits.resize(static_cast<size_t>(area.width));
  for (int top = area.y; top < area.y + area.height; top += kBandRows) {
    if (top != area.y) out += '-';
    for (auto& colorBits : bits) std::fill(colorBits.begin(), colorBits.end(), 0);
    std::array<bool, kColors> inBand{};
    const int bottom = std::min(top + kBandRows, area.y + area.height);
    for (int y = top; y < bottom; ++y) {
      const uint8_t* row = sourceRow(y);
      const auto bit = static_cast<uint8_t>(1u << (y - top));
      for (int x = 0; x < area.width; ++x) {
        const int color = row[sourceColumns[static_cast<size_t>(x)]] & 0x0F;
        bits[static_cast<size_t>(color)][static_cast<size_t>(x)] |= bit;
        inBand[static_cast<size_t>(color)] = true;
      }
    }
    bool first = true;
    for (int color = 0; color < kColors; ++color) {
      if (!inBand[static_cast<size_t>(color)]) continue;
      if (!first) out += '$';
      first = false;
      out += '#';
      out += std::to_string(color);
      appendColorRow(out, bits[static_cast<size_t>(color)]);
    }
  }
  out += "\x1b\\";
  return out;
}

SixelScreen::SixelScreen(TerminalCellSize cellSize, int scale) : cellSize_(cellSize), scale_(scale) {}

void SixelScreen::setOrigin(ScreenOrigin origin) {
  origin_ = origin;
  invalidate();
}

void SixelScreen::invalidate() {
  shown_.forget();
}

std::string SixelScreen::update(const Frame& frame) {
  std::string out;
  // In the terminal's pixels: the scaled raster, its cell rows and the changed columns.
  const int widthPx = kRasterWidth * scale_;
  const int heightPx = kRasterHeight * scale_;
  const int cellRows = (heightPx + cellSize_.heightPx - 1) / cellSize_.heightPx;
  int runFirst = 0;
  std::optional<std::pair<int, int>> runColumns;
  const auto sendRun = [&](int endCellRow) {
    if (!runColumns) return;
    const int top = runFirst * cellSize_.heightPx;
    const int bottom = std::min(endCellRow * cellSize_.heightPx, heightPx);
    const auto [first, end] = *runColumns;
    appendCursorPosition(out, origin_.row + runFirst, origin_.column + first / cellSize_.widthPx);
    out += encodeSixel(frame.pixels, {first, top, end - first, bottom - top}, scale_);
    runColumns.reset();
  };
  for (int cellRow = 0; cellRow < cellRows; ++cellRow) {
    // The raster rows this cell row shows, in part or whole.
    const int top = cellRow * cellSize_.heightPx / scale_;
    const int bottom = std::min(((cellRow + 1) * cellSize_.heightPx + scale_ - 1) / scale_, kRasterHeight);
    const auto changed = shown_.changedColumns(frame.pixels, {0, top, kRasterWidth, bottom - top}, 1);
    if (!changed) {
      sendRun(cellRow);
      continue;
    }
    // Out to whole terminal cells, counted from the picture's left edge.
    const int first = changed->first * scale_ / cellSize_.widthPx * cellSize_.widthPx;
    const int end = std::min(
        (changed->second * scale_ + cellSize_.widthPx - 1) / cellSize_.widthPx * cellSize_.widthPx, widthPx);
    if (!runColumns) {
      runFirst = cellRow;
      runColumns = std::pair{first, end};
    } else {
      runColumns = std::pair{std::min(runColumns->first, first), std::max(runColumns->second, end)};
    }
  }
  sendRun(cellRows);
  shown_.record(frame.pixels);
  return out;
}

}  // namespace zan::platform::term
