// The Linux console's backgrounds. Its driver takes SGR 100–107 as 40–47 and rounds 24-bit and
// 256-colour backgrounds down to the dark ones. Its only way to a bright background is SGR 5, the
// character attribute's blink bit: the frame buffer console shows that bit as the bright
// background and never blinks, but the VGA text console makes the character blink, as the VGA
// does unless a program turns that off (the kernel does not), and neither TERM nor anything a
// program at the far end of SSH can see tells the two apart. So SGR 5 is never written: blocks
// turned round show a bright colour exactly in front, and the rare rest goes dark.
#include "platform/term/linux_console.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <utility>

namespace zan::platform::term {

namespace {

constexpr std::string_view kConsoleName = "linux";
constexpr uint8_t kBright = 0x08;

bool isBright(uint8_t color) {
  return color != kAnyColor && (color & kBright) != 0;
}

// The block shapes that are each other with the two colours swapped.
constexpr std::array<std::pair<char32_t, char32_t>, 3> kInverseShapes = {
    {{U' ', U'\u2588'}, {U'\u2580', U'\u2584'}, {U'\u258C', U'\u2590'}}};

std::optional<char32_t> inverseShape(char32_t shape) {
  for (const auto& [one, other] : kInverseShapes) {
    if (shape == one) return other;
    if (shape == other) return one;
  }
  return std::nullopt;
}

}  // namespace

bool isLinuxConsole(std::string_view termName) {
  return termName.substr(0, kConsoleName.size()) == kConsoleName;
}

bool linuxConsoleFromEnvironment() {
  const char* termName = std::getenv("TERM");
  return termName != nullptr && isLinuxConsole(termName);
}

CellLook withConsoleBackground(const CellLook& look, char32_t written) {
  if (!isBright(look.background)) return look;
  const auto inverse = inverseShape(look.character);
  const bool asWritten = look.character == written && look.character != U' ';
  if (inverse && !isBright(look.foreground) && !asWritten) {
    return {*inverse, look.background, look.foreground};
  }
  const auto dark = static_cast<uint8_t>(look.background & ~kBright);
  if (dark == look.foreground) return {look.character, look.background, look.foreground};
  return {look.character, look.foreground, dark};
}

}  // namespace zan::platform::term
