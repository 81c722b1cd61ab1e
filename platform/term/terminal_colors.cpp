// Palette colours in SGR terms; the nearest 256-colour index is worked out once for all 16.
#include "platform/term/terminal_colors.h"

#include <array>

#include "platform/host.h"

namespace zan::platform::term {

namespace {

// The six channel steps are unevenly spaced, so a cube digit is looked up here instead of
// multiplied.
constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kCubeFirst = 16;
constexpr int kGreyFirst = 232;

// Takes only 16 to 255; a smaller index would give a negative cube offset and read outside
// kCubeLevels. The offset is a three-digit base-6 number with red as the highest digit: 196 gives
// 180, digits 5, 0, 0, so (255, 0, 0). Greys are a straight ramp: 244 gives 8 + 10 * 12 = 128.
constexpr Rgb indexedRgb(int index) {
  if (index >= kGreyFirst) {
    const auto grey = static_cast<uint8_t>(8 + 10 * (index - kGreyFirst));
    return {grey, grey, grey};
  }
  const int cube = index - kCubeFirst;
  return {kCubeLevels[static_cast<size_t>(cube / 36)], kCubeLevels[static_cast<size_t>(cube / 6 % 6)],
          kCubeLevels[static_cast<size_t>(cube % 6)]};
}

constexpr int squaredDistance(Rgb a, Rgb b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

constexpr std::array<uint8_t, 16> makeNearest() {
  std::array<uint8_t, 16> nearest{};
  for (size_t color = 0; color < nearest.size(); ++color) {
    const Rgb wanted = paletteRgb(static_cast<uint8_t>(color));
    int best = kCubeFirst;
    for (int index = kCubeFirst + 1; index < 256; ++index) {
      // The strict comparison keeps the earlier index on a tie, so a cube entry wins over an
      // equally near grey.
      if (squaredDistance(indexedRgb(index), wanted) < squaredDistance(indexedRgb(best), wanted))
        best = index;
    }
    nearest[color] = static_cast<uint8_t>(best);
  }
  return nearest;
}
// Worked out at compile time, so nearestIndexed256 is a plain table lookup.
constexpr std::array<uint8_t, 16> kNearestIndexed256 = makeNearest();

void appendNumber(std::string& out, int number) {
  out += std::to_string(number);
}

}  // namespace

Rgb indexed256Rgb(uint8_t index) {
  // Indices below the cube get a default Rgb and never reach indexedRgb, which cannot take them.
  return index < kCubeFirst ? Rgb{} : indexedRgb(index);
}

uint8_t nearestIndexed256(uint8_t color) {
  return kNearestIndexed256[color & 0x0F];
}

uint8_t ansiColor(uint8_t color) {
  // Bits 1 and 3 stay put while bits 0 and 2 trade places: 12 (1100) becomes 9 (1001), and 6
  // (0110) becomes 3 (0011).
  const auto swapped = static_cast<uint8_t>((color & 0b1010) | ((color & 1) << 2) | ((color >> 2) & 1));
  return static_cast<uint8_t>(swapped & 0x0F);
}

void appendSgrColor(std::string& parameters, uint8_t color, bool background, ColorDepth depth) {
  if (!parameters.empty()) parameters += ';';
  switch (depth) {
    case ColorDepth::Direct: {
      const Rgb rgb = paletteRgb(color);
      parameters += background ? "48;2;" : "38;2;";
      appendNumber(parameters, rgb.red);
      parameters += ';';
      appendNumber(parameters, rgb.green);
      parameters += ';';
      appendNumber(parameters, rgb.blue);
      return;
    }
    case ColorDepth::Indexed256:
      parameters += background ? "48;5;" : "38;5;";
      appendNumber(parameters, nearestIndexed256(color));
      return;
    case ColorDepth::Ansi16: {
      const uint8_t ansi = ansiColor(color);
      // Bit 3 picks the bright range and the low three bits the hue: colour 12 is ANSI 9, so 91 as
      // foreground and 101 as background.
      const int base = (ansi & 8) != 0 ? (background ? 100 : 90) : (background ? 40 : 30);
      appendNumber(parameters, base + (ansi & 7));
      return;
    }
    case ColorDepth::LinuxConsole: {
      const uint8_t ansi = ansiColor(color);
      // Bit 3 is dropped and no intensity is sent, since SGR 1 or 22 would change the foreground
      // instead.
      if (background) {
        appendNumber(parameters, 40 + (ansi & 7));
        return;
      }
      // The intensity goes with every foreground, so none is left over from an earlier one.
      parameters += (ansi & 8) != 0 ? "1;" : "22;";
      // Colour 12 thus gives "1;31" and colour 4 "22;31".
      appendNumber(parameters, 30 + (ansi & 7));
      return;
    }
  }
}

}  // namespace zan::platform::term
