// The 8 × 16 glyphs of the 256 code page 437 characters (from unifont, generated at build time).
#pragma once

#include <array>
#include <cstdint>

namespace zan::platform {

/// kGlyphs[code][row]: bit 7 is the cell's leftmost pixel. Code 0 is blank.
extern const std::array<std::array<uint8_t, 16>, 256> kGlyphs;

}  // namespace zan::platform
