// The default printer, the spooler's lp, on a real stand-in for lp: the bytes arrive as UTF-8 with
// the control codes kept, the job is titled from the first line, no shell reads the title, and lp's
// verdict is the print's.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/descriptor_wait.h"
#include "platform/posix/printer.h"
#include "tests/support/scratch_files.h"

namespace zan::platform::posix {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;

// The title line of a report whose empire is "Zürich", as the calculator writes it.
const std::string kZurichLine = std::string(37, ' ') + "Z\x81rich\r\n";

class SpoolerPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.empty()) << "no scratch directory"; }

  // A stand-in for lp that keeps its arguments (each ended by a NUL) and its input, then exits
  // with `exitCode`.
  fs::path fakeLp(int exitCode = 0) {
    const fs::path program = dir / "lp";
    writeFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                           (dir / "args").string() + "'\ncat > '" + (dir / "input").string() + "'\nexit " +
                           std::to_string(exitCode) + "\n");
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }

  // Prints `writes` one write after another to the spooler `program`; the status of the finish.
  FileStatus print(const fs::path& program, const std::vector<std::string>& writes) {
    OpenedFile printer = openPrinterAt({PrinterDestination::Kind::Spooler, program.string()}, wait);
    EXPECT_EQ(printer.status, FileStatus::Ok);
    if (!printer.file) return printer.status;
    for (const std::string& bytes : writes) EXPECT_EQ(printer.file->write(bytes), FileStatus::Ok);
    return printer.file->finish();
  }

  // The arguments lp was given, after its name.
  std::vector<std::string> arguments() const {
    std::vector<std::string> found;
    const std::string text = readFile(dir / "args");
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\0', start);
      found.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return found;
  }

  ScratchDirectory scratch{"zan-spooler"};
  const fs::path dir = scratch.path();
  PollWait wait;
};

TEST_F(SpoolerPrinterTest, SendsCodePage437AsUtf8AndLeavesAsciiAndControlCodesAlone) {
  const fs::path lp = fakeLp();
  // Accented letters, the frame and block characters, and the controls a report may carry: form
  // feed, escape, bell, tab, the line ends, DEL.
  const std::string second =
      "\x80\x82\x84\x94\x99\x9A\xA4\xE1 \xC9\xCD\xBB\xBA\xC8\xBC\xB3\xC4\xDA\xBF\xC0\xD9\xC5\r\n"
      "\xDB\xB0\xB1\xB2\xDC\xDF \xF8\xFB\xFF|\x0C\x1B[0m\x07\t\x7F\r\n";
  ASSERT_EQ(print(lp, {kZurichLine, second}), FileStatus::Ok);
  EXPECT_EQ(readFile(dir / "input"), std::string(37, ' ') +
                                         "Zürich\r\n"
                                         "ÇéäöÖÜñß ╔═╗║╚╝│─┌┐└┘┼\r\n"
                                         "█░▒▓▄▀ °√\u00A0|\x0C\x1B[0m\x07\t\x7F\r\n");
}

TEST_F(SpoolerPrinterTest, TitlesTheJobWithTheFirstLineAndNoShellReadsIt) {
  struct Case {
    std::string report;
    std::string title;
  };
  const std::vector<Case> cases = {
      {kZurichLine + "Networth -  1,000,000\r\n", "ZAN report: Zürich"},
      {"  Two  Words \t\r\nrest\r\n", "ZAN report: Two  Words"},
      {"Alone", "ZAN report: Alone"},
      {"\r\nSecond\r\n", "ZAN report: "},
      // Shell syntax stays text: nothing runs, nothing is made.
      {"  $(touch made) `touch made`; touch made 'a\"b\r\n",
       "ZAN report: $(touch made) `touch made`; touch made 'a\"b"},
  };
  const fs::path lp = fakeLp();
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    ASSERT_EQ(print(lp, {c.report}), FileStatus::Ok);
    EXPECT_EQ(arguments(), (std::vector<std::string>{"-t", c.title}));
  }
  fs::current_path(before);
  EXPECT_FALSE(fs::exists(dir / "made"));
}

TEST_F(SpoolerPrinterTest, LpsVerdictIsThePrintsAndNothingIsPrintedBeforeTheFinish) {
  EXPECT_EQ(print(fakeLp(1), {kZurichLine}), FileStatus::DeviceFault);
  EXPECT_EQ(readFile(dir / "input"), std::string(37, ' ') + "Zürich\r\n");
  EXPECT_EQ(print(dir / "no-such-lp", {kZurichLine}), FileStatus::DeviceUnavailable);

  fs::remove(dir / "input");
  {
    OpenedFile abandoned = openPrinterAt({PrinterDestination::Kind::Spooler, fakeLp().string()}, wait);
    ASSERT_TRUE(abandoned.file);
    EXPECT_EQ(abandoned.file->write(kZurichLine), FileStatus::Ok);
  }
  EXPECT_FALSE(fs::exists(dir / "input")) << "an unfinished print reached lp";
}

TEST_F(SpoolerPrinterTest, ADestinationTheUserSetsGetsTheExactBytes) {
  const std::string bytes = kZurichLine + "\xC9\xCD\xBB\xDB\x0C\r\n";
  const fs::path paper = dir / "paper";
  for (const PrinterDestination& destination :
       {PrinterDestination{PrinterDestination::Kind::Path, paper.string()},
        PrinterDestination{PrinterDestination::Kind::Command, "cat >> '" + paper.string() + "'"}}) {
    SCOPED_TRACE(destination.target);
    fs::remove(paper);
    OpenedFile printer = openPrinterAt(destination, wait);
    ASSERT_TRUE(printer.file);
    EXPECT_EQ(printer.file->write(bytes), FileStatus::Ok);
    EXPECT_EQ(printer.file->finish(), FileStatus::Ok);
    EXPECT_EQ(readFile(paper), bytes);
  }
}

}  // namespace
}  // namespace zan::platform::posix
