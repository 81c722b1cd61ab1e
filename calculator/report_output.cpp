// Printing and saving the report, and the save confirmation.
#include "calculator/report_output.h"

#include "calculator/report.h"

namespace zan::calculator {

namespace {

constexpr std::string_view kPrinterName = "Prn";
constexpr std::string_view kReportFileEnding = ".ZAN";
constexpr size_t kBaseLength = 8;

}  // namespace

void printReport(console::OutputChannels& channels, EmpireFigures& figures) {
  channels.openForOutput(kPrinterName, kReportChannel);
  writeReport(channels, kReportChannel, figures);
  channels.closeChannel(kReportChannel);
}

std::string saveReport(console::OutputChannels& channels, EmpireFigures& figures) {
  std::string fileName = reportFileName(figures.empireName);
  channels.openForOutput(fileName, kReportChannel);
  writeReport(channels, kReportChannel, figures);
  channels.closeChannel(kReportChannel);
  return fileName;
}

std::string reportFileName(std::string_view empireName) {
  std::string base(empireName);
  if (empireName.size() > kBaseLength) {
    // Deliberate: only long names lose their blanks, and only blanks are replaced.
    base = empireName.substr(0, kBaseLength);
    for (char& c : base) {
      if (c == ' ') c = '-';
    }
  }
  return base + std::string(kReportFileEnding);
}

void showSaveConfirmation(console::Display& display, std::string_view fileName) {
  display.placeCursor(15, 27);
  display.write("File Saved as - ");
  display.writeLine(fileName);
  display.placeCursor(16, 27);
  display.writeLine(" Press Any Key When Ready ");
}

}  // namespace zan::calculator
