// The report line table and its two renderings, on the screen and through an output channel.
#include "calculator/report.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "console/number_picture.h"

namespace zan::calculator {

namespace {

// One report line: a label and the figure behind it; no field marks the empty line.
struct ReportLine {
  std::string_view label;
  int32_t EmpireFigures::*field = nullptr;
};

// Lines 2 to 25; line 26 follows the clamp.
// Quirk: Labels as they stand
constexpr std::array<ReportLine, 24> kReportLines{{
    {"Networth -", &EmpireFigures::netWorth},
    {"Real Net Worth -", &EmpireFigures::realNetWorth},
    // Quirk: Report order is not entry order
    {"Regions -", &EmpireFigures::regions},
    {"Soldiers -", &EmpireFigures::soldiers},
    {"Soldiers Net Worth -", &EmpireFigures::soldiersNetWorth},
    {"Commanders -", &EmpireFigures::commanders},
    {"Commanders Net Worth -", &EmpireFigures::commandersNetWorth},
    {"Jets -", &EmpireFigures::jets},
    {"Jets Net Worth -", &EmpireFigures::jetsNetWorth},
    {"Carriers -", &EmpireFigures::carriers},
    {"Carriers Net Worth -", &EmpireFigures::carriersNetWorth},
    {"Missile Bases -", &EmpireFigures::missileBases},
    {"Missile Base Net Worth -", &EmpireFigures::missileBaseNetWorth},
    {"Tanks -", &EmpireFigures::tanks},
    {"Tank Net Worth -", &EmpireFigures::tankNetWorth},
    {"After Computations, Leftover Net Worth -", &EmpireFigures::leftoverNetWorth},
    {"", nullptr},
    {"Missile Base Defense Value -", &EmpireFigures::missileBaseDefense},
    {"Soldiers Defense Value -", &EmpireFigures::soldiersDefense},
    {"Tanks Defense Value -", &EmpireFigures::tanksDefense},
    {"Total Defense Value -", &EmpireFigures::totalDefense},
    {"Maximum Number of Tanks Available -", &EmpireFigures::maxTanksAvailable},
    {"Maximum Left Over Defensive Points -", &EmpireFigures::maxLeftoverDefensePoints},
    {"Maximum Total Defense Points -", &EmpireFigures::maxTotalDefensePoints},
}};

// Quirk: Labels as they stand
constexpr ReportLine kTanksNeededLine{"Number Of Tanks Needed For 100% Success -",
                                      &EmpireFigures::tanksNeeded};

// Keeps the column's arithmetic in range; any name this long lies far off the screen anyway.
constexpr int64_t kLongestLength = int64_t{1} << 32;

void drawLine(console::Display& display, const ReportLine& line, const EmpireFigures& figures) {
  if (line.field == nullptr) {
    display.endLine();
    return;
  }
  // Quirk: Figures are not lined up
  display.write(line.label);
  display.writeLine(console::formatFigure(figures.*line.field));
}

void writeLine(console::ChannelOutput& channels, int channel, const ReportLine& line,
               const EmpireFigures& figures) {
  if (line.field != nullptr) {
    // Quirk: Figures are not lined up
    channels.writeText(channel, line.label);
    channels.writeText(channel, console::formatFigure(figures.*line.field));
  }
  channels.writeLineEnd(channel);
}

}  // namespace

int32_t titleColumn(size_t nameLength) {
  const int64_t length = static_cast<int64_t>(std::min<uint64_t>(nameLength, kLongestLength));
  const int64_t twice = 80 - length;
  // Quirk: The title column alternates
  // An odd difference is a half, which goes to the even neighbour.
  int64_t column = twice >> 1;
  if ((twice & 1) != 0 && (column & 1) != 0) ++column;
  return static_cast<int32_t>(column);
}

void drawReport(console::Display& display, EmpireFigures& figures) {
  const int32_t column = titleColumn(figures.empireName.size());
  if (column >= 1) {
    display.placeCursor(1, column);
    // Quirk: A title with control characters acts on them
    display.writeLine(figures.empireName);
  } else {
    display.placeCursor(1, 1);
    display.writeLine(std::string_view(figures.empireName).substr(0, console::Display::kColumns));
  }
  for (const ReportLine& line : kReportLines) drawLine(display, line, figures);
  clampTanksNeeded(figures);
  drawLine(display, kTanksNeededLine, figures);
}

void writeReport(console::ChannelOutput& channels, int channel, EmpireFigures& figures) {
  // Quirk: Screen and paper differ by one column
  // As many blanks as the screen's column, so the name starts one column further right.
  channels.writeBlanks(channel, titleColumn(figures.empireName.size()));
  channels.writeText(channel, figures.empireName);
  channels.writeLineEnd(channel);
  for (const ReportLine& line : kReportLines) writeLine(channels, channel, line, figures);
  clampTanksNeeded(figures);
  writeLine(channels, channel, kTanksNeededLine, figures);
}

}  // namespace zan::calculator
