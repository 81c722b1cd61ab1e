// Handing the report out: printing it, saving it to the file named after the empire, and the
// confirmation that names the saved file.
#pragma once

#include <string>
#include <string_view>

#include "calculator/empire_figures.h"
#include "console/display.h"
#include "console/output_channels.h"

namespace zan::calculator {

/// The channel that printing and saving use; it is open only while one of them runs.
inline constexpr int kReportChannel = 1;

/// Writes the report to the printer ("Prn") through channel 1, opened and closed here.
void printReport(console::OutputChannels& channels, EmpireFigures& figures);

/// Writes the report to the file `reportFileName` names (replacing one that exists) through
/// channel 1, opened and closed here, and returns that name.
std::string saveReport(console::OutputChannels& channels, EmpireFigures& figures);

/// The report file's name: a name of more than 8 characters is cut to its first 8 with each blank
/// made "-"; a shorter one is kept as it is; ".ZAN" follows. Letter case stays as typed.
std::string reportFileName(std::string_view empireName);

/// Writes "File Saved as - " and the file name at row 15, column 27 and " Press Any Key When Ready "
/// at row 16, column 27, in the current colour, on a screen the caller has just cleared.
void showSaveConfirmation(console::Display& display, std::string_view fileName);

}  // namespace zan::calculator
