// Printing and saving the report on the real file system and printer destinations: the file's
// name and bytes, replacement, the failures and their messages, and the save confirmation.
#include "calculator/report_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/run_time_error.h"
#include "platform/posix/posix_file_layer.h"
#include "tests/support/fake_file_layer.h"
#include "tests/support/fake_host.h"
#include "tests/support/northland.h"
#include "tests/support/northland_figures.h"
#include "tests/support/raised.h"
#include "tests/support/scratch_files.h"

namespace zan::calculator {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::raised;
using testing::readFile;
using testing::ScratchDirectory;
using testing::setImmutable;
using testing::writeFile;

// The message of the run-time error an action raised; "Unprintable error", which no case expects,
// when it raised none.
std::string messageOf(const std::optional<console::ProgramEnd>& end) {
  // A missing end is replaced by a default ProgramEnd, so an action that raised nothing shows up
  // as a text that doesn't match, not as access to an empty optional.
  return std::string(console::errorMessage(end.value_or(console::ProgramEnd{}).errorCode));
}

// Shares no content with a real report, so a truncated, half-written or replaced file fails the
// byte comparison.
const std::string kOldReport = "the old report\r\n";

// Each test runs in a directory of its own, made the current directory.
class ReportOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.empty()) << "no scratch directory";
    // The current directory belongs to the whole process, so it is remembered here and put back in
    // TearDown; otherwise the next test would start inside this one's directory.
    previous = fs::current_path();
    // A report name without a directory part resolves against the current directory. With that set
    // to `dir`, listing `dir` shows everything a save left behind.
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(previous);
    // Linux refuses to delete an immutable file, or to remove entries from an immutable directory,
    // even for root. The flags therefore come off here, while the scratch directory member still
    // exists.
    for (const auto& path : immutables) setImmutable(path, false);
  }
  // The name on disk is in capitals, while saveReport returns "Northlan.ZAN" as it was cut from
  // the empire's name.
  fs::path report() const { return dir / "NORTHLAN.ZAN"; }
  // Saving fails with `message`; then the old report is as it was.
  void expectFailedSave(const std::string& message) {
    // The save has to run while the immutable flags are set; they are lifted straight afterwards,
    // and the list is emptied so that TearDown doesn't lift them a second time.
    EXPECT_EQ(messageOf(raised([&] { saveReport(channels, figures); })), message);
    for (const auto& path : immutables) setImmutable(path, false);
    immutables.clear();
    expectOldReportKept();
  }
  // The old report survives byte for byte, with nothing beside it, and the channel is free.
  void expectOldReportKept() {
    EXPECT_EQ(readFile(report()), kOldReport);
    // The exact listing also catches a temporary file that a failed save left next to the report.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"NORTHLAN.ZAN"});
    EXPECT_FALSE(channels.isOpen(kReportChannel));
  }
  // Returns false when the flag can't be set, so the caller can skip its test. The path is
  // recorded only on success, which is what lets expectFailedSave and TearDown undo it.
  bool makeImmutable(const fs::path& path) {
    if (!setImmutable(path, true)) return false;
    immutables.push_back(path);
    return true;
  }

  // Declaration order matters here: `dir` is initialised from `scratch`, and `channels` works
  // through `files`, so each must be declared after what it uses. Destruction then runs the other
  // way round.
  ScratchDirectory scratch{"zan-report"};
  const fs::path dir = scratch.path();
  fs::path previous;
  std::vector<fs::path> immutables;
  EmpireFigures figures = testing::northlandFigures();
  // No printer destination is given, because this layer is used for saving; the printing tests
  // build layers of their own.
  platform::posix::PosixFileLayer files{std::nullopt};
  console::OutputChannels channels{files};
};

TEST(ReportFileName, FromTheEmpireName) {
  // A name of up to eight characters is kept as it is, so "Red Star" keeps its blank. A longer one
  // is cut to eight and its blanks become hyphens: "Red Stars" has nine characters and gives
  // "Red-Star". Tabs, dots and byte 26 pass through unchanged. Nothing is checked at this stage,
  // so "Rome." gives "Rome..ZAN", which is refused only when the file is opened.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Northland", "Northlan.ZAN"},
      {"Iron Fist Legion", "Iron-Fis.ZAN"},
      {"Iron Fist", "Iron-Fis.ZAN"},
      {"A B C D E", "A-B-C-D-.ZAN"},
      {"Red Stars", "Red-Star.ZAN"},
      {"Red Star", "Red Star.ZAN"},
      {"Legion", "Legion.ZAN"},
      {"", ".ZAN"},
      {"  Spaced  ", "--Spaced.ZAN"},
      {"Rome.", "Rome..ZAN"},
      {"A.B.C.D.E.F", "A.B.C.D..ZAN"},
      {"Sub\\Rome", "Sub\\Rome.ZAN"},
      {"a\tb\x1A c d e", "a\tb\x1A-c-d.ZAN"},
  };
  for (const auto& [name, fileName] : cases) EXPECT_EQ(reportFileName(name), fileName) << name;
}

TEST_F(ReportOutputTest, SavingNorthlandGivesThe850ByteFile) {
  // The returned name keeps the case of the empire's name; only the file on disk is in capitals.
  EXPECT_EQ(saveReport(channels, figures), "Northlan.ZAN");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"NORTHLAN.ZAN"});
  const std::string saved = readFile(dir / "NORTHLAN.ZAN");
  EXPECT_EQ(saved.size(), 850u);
  EXPECT_EQ(saved, testing::northlandReport());
  EXPECT_FALSE(channels.isOpen(kReportChannel));
}

TEST_F(ReportOutputTest, SavingTwiceLeavesOneReport) {
  saveReport(channels, figures);
  // The second save has to replace the first, without an "already exists" failure and without a
  // second file beside it.
  saveReport(channels, figures);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"NORTHLAN.ZAN"});
  EXPECT_EQ(readFile(dir / "NORTHLAN.ZAN"), testing::northlandReport());
}

TEST_F(ReportOutputTest, ALongerOldFileIsCut) {
  // Writing over this file without cutting it would leave 5000 - 850 = 4150 bytes of "o" after the
  // new report.
  writeFile(dir / "NORTHLAN.ZAN", std::string(5000, 'o'));
  saveReport(channels, figures);
  EXPECT_EQ(readFile(dir / "NORTHLAN.ZAN"), testing::northlandReport());
}

TEST_F(ReportOutputTest, NamesCutToTheSameEightCharactersShareAFile) {
  figures.empireName = "Iron Fist";
  EXPECT_EQ(saveReport(channels, figures), "Iron-Fis.ZAN");
  figures.empireName = "Iron Fist Legion";
  EXPECT_EQ(saveReport(channels, figures), "Iron-Fis.ZAN");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"IRON-FIS.ZAN"});
  // Both names are longer than eight characters and begin with the same eight, so the later save
  // replaces the earlier one, and nothing of the "Iron Fist" report may remain.
  EXPECT_EQ(readFile(dir / "IRON-FIS.ZAN"), testing::northlandReport("Iron Fist Legion", 32));
}

TEST_F(ReportOutputTest, NamesWithBlanksPathsAndThePrinterName) {
  figures.empireName = "Red Star";
  EXPECT_EQ(saveReport(channels, figures), "Red Star.ZAN");
  // The directory is created in capitals because every typed part of a name is upper-cased:
  // "sub\Rome" is looked up as SUB/ROME.ZAN, which a directory named "sub" would not satisfy on a
  // case-sensitive file system.
  fs::create_directory(dir / "SUB");
  figures.empireName = "sub\\Rome";
  EXPECT_EQ(saveReport(channels, figures), "sub\\Rome.ZAN");
  figures.empireName = "Prn";  // "Prn.ZAN" is a file, not the printer
  saveReport(channels, figures);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"PRN.ZAN", "RED STAR.ZAN", "SUB"}));
  EXPECT_EQ(entries(dir / "SUB"), std::vector<std::string>{"ROME.ZAN"});
  // The heading shows the empire's name as typed, in lower case, although the file name is in
  // capitals. Its 36 leading blanks are what centring 8 characters in 80 columns gives: (80 - 8) /
  // 2.
  EXPECT_EQ(readFile(dir / "SUB" / "ROME.ZAN").substr(0, 38), std::string(36, ' ') + "su");
}

TEST_F(ReportOutputTest, RefusedNamesEndWithTheirMessagesAndWriteNothing) {
  // What is judged is the file name after cutting, not the empire's name. "Holy.Roman Empire"
  // becomes "Holy.Rom.ZAN", which has two dots, and the name with quotes loses the closing one but
  // keeps the opening one. The last three are well-formed names whose directory or drive doesn't
  // exist.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Bad file name"},
      {"Rome.", "Bad file name"},
      {"A.B", "Bad file name"},
      {"Holy.Roman Empire", "Bad file name"},
      {"A+B", "Bad file name"},
      {"Tom \"Big\"", "Bad file name"},
      {"Nosuch\\Rome", "Path not found"},
      {"D:Rome", "Path not found"},
      {"\\Zq9\\R", "Path not found"},
  };
  for (const auto& [name, message] : cases) {
    figures.empireName = name;
    EXPECT_EQ(messageOf(raised([&] { saveReport(channels, figures); })), message) << name;
    // A refused open must leave the channel unbound, or the next case would fail because the
    // number is taken and not because of its name.
    EXPECT_FALSE(channels.isOpen(kReportChannel)) << name;
  }
  EXPECT_TRUE(entries(dir).empty());
}

TEST_F(ReportOutputTest, AReadOnlyFileIsNotReplaced) {
  writeFile(report(), kOldReport);
  // Permission bits would not stop a process running as root, but the immutable flag does. Setting
  // it needs privileges and support from the file system, hence the skip.
  if (!makeImmutable(report())) GTEST_SKIP() << "this file system cannot make a file immutable here";
  expectFailedSave("Path/File access error");
}

TEST_F(ReportOutputTest, ADirectoryThatMayNotBeWrittenKeepsTheOldFile) {
  writeFile(report(), kOldReport);
  // In an immutable directory no entry can be created, renamed or removed, yet an existing file's
  // contents could still be overwritten. The save has to fail here and not fall back to writing
  // into the old file.
  if (!makeImmutable(dir)) GTEST_SKIP() << "this file system cannot make a directory immutable here";
  expectFailedSave("Path/File access error");
}

TEST_F(ReportOutputTest, AFullDiskKeepsTheOldFile) {
  writeFile(report(), kOldReport);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error instead, and that error is what the test needs.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // The first 512-byte piece still fits; the remaining 338 bytes cross the limit, so the failure
  // comes with part of the report already written.
  small.rlim_cur = 600;  // less than the report's 850 bytes
  // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
  // restored without privileges.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The message is only stored here and compared after the limit and the signal handler are
  // restored, since both apply to the whole process, including what the test framework writes.
  const std::string message = messageOf(raised([&] { saveReport(channels, figures); }));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(message, "Disk full");
  expectOldReportKept();
}

TEST_F(ReportOutputTest, AMissingDirectoryIsPathNotFound) {
  // Cut to eight characters this is "Gone\Rom.ZAN". The save must not create the directory itself.
  figures.empireName = "Gone\\Rome";
  EXPECT_EQ(messageOf(raised([&] { saveReport(channels, figures); })), "Path not found");
  EXPECT_TRUE(entries(dir).empty());
}

TEST_F(ReportOutputTest, ThePrinterAndTheFileLayerAreHandedTheReportInOneWrite) {
  testing::FakeFileLayer layer;
  layer.current = dir.string();
  console::OutputChannels counted{layer};
  printReport(counted, figures);
  ASSERT_EQ(layer.opened.size(), 1u);
  // A printer channel passes on each write at once, so a single write means that printReport joins
  // the whole report before handing it to the channel.
  EXPECT_EQ(layer.opened[0]->writes, std::vector<std::string>{testing::northlandReport()});
  EXPECT_TRUE(layer.opened[0]->finished);
  // A file still goes out in the channel's 512-byte pieces.
  saveReport(counted, figures);
  ASSERT_EQ(layer.opened.size(), 2u);
  // 850 bytes make one full piece of 512 and a rest of 338.
  EXPECT_EQ(layer.opened[1]->writes.size(), 2u);
  EXPECT_EQ(layer.opened[1]->bytes(), testing::northlandReport());
}

TEST_F(ReportOutputTest, PrintingToAFileOrACommandGivesTheSavedLines) {
  const fs::path paper = dir / "paper";
  const fs::path piped = dir / "piped";
  writeFile(paper, "");
  platform::posix::PosixFileLayer toFile{paper.string()};
  console::OutputChannels fileChannels{toFile};
  printReport(fileChannels, figures);
  // A leading "|" makes the setting a shell command that reads the report on its standard input;
  // without it, the setting is a path.
  platform::posix::PosixFileLayer toCommand{"|cat > '" + piped.string() + "'"};
  console::OutputChannels commandChannels{toCommand};
  printReport(commandChannels, figures);
  saveReport(channels, figures);
  const std::string saved = readFile(dir / "NORTHLAN.ZAN");
  EXPECT_EQ(readFile(paper), saved);
  // The file is complete at this point only if closing the printer channel waited for the command
  // to end.
  EXPECT_EQ(readFile(piped), saved);
  EXPECT_EQ(saved, testing::northlandReport());
  EXPECT_FALSE(fileChannels.isOpen(kReportChannel));
  EXPECT_FALSE(commandChannels.isOpen(kReportChannel));
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"NORTHLAN.ZAN", "paper", "piped"}));
}

TEST_F(ReportOutputTest, PrinterFailuresEndWithTheirMessages) {
  // The second command reads everything and then exits with status 1, so its failure can't be
  // known until the close, and it is reported as a fault. A command or a path that can't be opened
  // is reported as unavailable.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"|zan-no-such-printer-command", "Device unavailable"},
      {"|cat > /dev/null; exit 1", "Device fault"},
      {"", "Device unavailable"},
      {(dir / "no-such-directory" / "paper").string(), "Device unavailable"},
  };
  for (const auto& [setting, message] : cases) {
    platform::posix::PosixFileLayer printerFiles{setting};
    console::OutputChannels printerChannels{printerFiles};
    EXPECT_EQ(messageOf(raised([&] { printReport(printerChannels, figures); })), message) << setting;
    EXPECT_FALSE(printerChannels.isOpen(kReportChannel)) << setting;
  }
  EXPECT_TRUE(entries(dir).empty());
}

TEST(SaveConfirmation, NamesTheFileOnRows15And16) {
  testing::FakeHost host;
  console::Display display(host);
  display.setColor(15);
  display.clearScreen();
  showSaveConfirmation(display, "Red Star.ZAN");
  const auto row = [&](int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(display.character(r, c));
    return text;
  };
  const std::string blank(80, ' ');
  // "File Saved as - " has 16 characters and the file name 12, so 26 + 28 + 26 fills the 80
  // columns. The second line holds 26 characters, blanks included, which leaves 28 after it.
  EXPECT_EQ(row(15), std::string(26, ' ') + "File Saved as - Red Star.ZAN" + std::string(26, ' '));
  EXPECT_EQ(row(16), std::string(26, ' ') + " Press Any Key When Ready " + std::string(28, ' '));
  for (const int r : {14, 17}) EXPECT_EQ(row(r), blank);
  EXPECT_EQ(display.cursorRow(), 17);
  EXPECT_EQ(display.cursorColumn(), 1);
  // The "F" at column 27 is drawn in colour 15.
  bool drawn = false;
  // Rows and columns count from 1 but pixels from 0, and a cell is 8 by 16 pixels. Row 15, column
  // 27 therefore covers y 224 to 239 and x 208 to 215.
  for (int y = 14 * 16; y < 15 * 16; ++y) {
    for (int x = 26 * 8; x < 27 * 8; ++x) {
      const uint8_t color = display.pixel(x, y);
      EXPECT_TRUE(color == 0 || color == 15);
      drawn = drawn || color == 15;
    }
  }
  EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace zan::calculator
