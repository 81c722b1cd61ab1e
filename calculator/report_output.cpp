// Printing and saving the report, and the save confirmation.
#include "calculator/report_output.h"

#include "calculator/report.h"

namespace zan::calculator {

namespace {

constexpr std::string_view kPrinterName = "Prn";
constexpr std::string_view kReportFileEnding = ".ZAN";
constexpr size_t kBaseLength = 8;

}  // namespace

namespace {

// The report goes out as one write: the printer takes it in one piece instead of some eighty.
void sendReport(console::OutputChannels& channels, std::string_view name, EmpireFigures& figures) {
  console::CollectedText report;
  writeReport(report, kReportChannel, figures);
  channels.openForOutput(name, kReportChannel);
  channels.writeText(kReportChannel, report.text());
  channels.closeChannel(kReportChannel);
}

}  // namespace

void printReport(console::OutputChannels& channels, EmpireFigures& figures) {
  sendReport(channels, kPrinterName, figures);
}

std::string saveReport(console::OutputChannels& channels, EmpireFigures& figures) {
  std::string fileName = reportFileName(figures.empireName);
  sendReport(channels, fileName, figures);
  return fileName;
}

std::string reportFileName(std::string_view empireName) {
  std::string base(empireName);
  if (empireName.size() > kBaseLength) {
    // Quirk: Report file names
    // Only long names lose their blanks, and only blanks are replaced.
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
