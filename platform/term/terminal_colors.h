// The palette's 16 colours as a terminal's SGR colours: 24-bit, the nearest of the 256-colour set,
// or the 16 ANSI colours.
#pragma once

#include <cstdint>
#include <string>

#include "platform/palette_rgb.h"

namespace zan::platform::term {

/// How many colours the terminal takes in SGR.
enum class ColorDepth {
  Direct,      ///< 24-bit colour (SGR 38;2;r;g;b and 48;2;r;g;b): the palette exactly
  Indexed256,  ///< SGR 38;5;n and 48;5;n, n the nearest of the colour cube and grey ramp (16–255)
  Ansi16,      ///< SGR 30–37 and 90–97 (foreground), 40–47 and 100–107 (background)
  /// The Linux console's: 16 foregrounds as SGR 30–37 after 1 (bright) or 22 (not), since it takes
  /// 90–97 as bold, which then stays for the 30–37 that follow; 8 backgrounds, SGR 40–47, since it
  /// shows 100–107 (and bright 24-bit or 256-colour backgrounds) as the dark ones.
  LinuxConsole,
};

using platform::paletteRgb;
using platform::Rgb;

/// The colour that index `index` (16–255) of the 256-colour set stands for: 16–231 the 6 × 6 × 6
/// cube on the levels 0, 95, 135, 175, 215, 255, 232–255 the greys 8, 18, … 238. Indices 0–15 are
/// the terminal's own 16 colours, which vary with its theme, so they are never chosen.
Rgb indexed256Rgb(uint8_t index);

/// The index (16–255) of the 256-colour set nearest to palette colour `color` (0–15), by squared
/// distance in red, green and blue; of equally near ones, the lowest index.
uint8_t nearestIndexed256(uint8_t color);

/// The ANSI colour (0–7, plus 8 for the bright ones) of palette colour `color` (0–15). The palette
/// puts blue in bit 0 and red in bit 2, ANSI the other way round, so those two bits are swapped.
uint8_t ansiColor(uint8_t color);

/// Appends to an SGR parameter list the parameters that make palette colour `color` (0–15) the
/// foreground (or, with `background`, the background) at `depth`, after a ';' when `parameters`
/// already holds some. On the Linux console a bright background comes out as the dark one, as the
/// console itself would show it (withConsoleBackground decides better beforehand).
void appendSgrColor(std::string& parameters, uint8_t color, bool background, ColorDepth depth);

}  // namespace zan::platform::term
