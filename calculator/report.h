// The 26-line report of one calculation: the empire's name as a title and the 24 labelled figures,
// drawn on the results screen or written to an output channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calculator/empire_figures.h"
#include "console/channel_output.h"
#include "console/display.h"

namespace zan::calculator {

/// The column that centres a title of `nameLength` characters: (80 − length) ÷ 2, halves to the even
/// neighbour. Below 1 for names of 79 characters or more.
int32_t titleColumn(size_t nameLength);

/// Draws the report on rows 1 to 26 of a just-cleared screen in the current colour and leaves the
/// cursor at row 27, column 1. A title that does not fit its column starts at column 1, cut at
/// column 80. Clamps tanksNeeded in the record before the last line.
void drawReport(console::Display& display, EmpireFigures& figures);

/// Writes the report's 26 lines, each with its line end, to the open output channel `channel`.
/// Clamps tanksNeeded in the record before the last line.
void writeReport(console::ChannelOutput& channels, int channel, EmpireFigures& figures);

}  // namespace zan::calculator
