// The number picture "###,###,###" through which every figure of the report is shown.
#pragma once

#include <cstdint>
#include <string>

namespace zan::console {

/// The field text of `figure`: digits grouped in threes by commas, "-" before the first digit of a
/// negative figure, right-aligned in 11 characters; when that is too narrow, "%" and the text
/// unpadded (up to 15 characters). No trailing blank.
std::string formatFigure(int32_t figure);

}  // namespace zan::console
