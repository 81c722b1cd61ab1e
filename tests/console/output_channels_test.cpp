// Output channels over a scripted file layer: buffering, the printer's bytes, blanks, closing, and
// every refusal and failure as its run-time error.
#include "console/output_channels.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/run_time_error.h"
#include "tests/support/fake_file_layer.h"
#include "tests/support/raised.h"

namespace zan::console {
namespace {

using platform::FileStatus;

using testing::FakeFileLayer;
using testing::raised;
using testing::Record;

// Puts the channels on a scripted file layer that keeps a record of each output it opened: the
// path, the separate writes, and whether it was finished or destroyed. Tests set a status on the
// layer to make its next open, write or finish fail, then check both the error raised and the
// record.
class OutputChannelsTest : public ::testing::Test {
 protected:
  // Declared before the channels that use it, so it still exists when they are destroyed with
  // outputs open.
  FakeFileLayer files;
  OutputChannels channels{files};
};

TEST_F(OutputChannelsTest, ADiskFileReceivesExactlyWhatIsWritten) {
  channels.openForOutput("Northlan.ZAN", 1);
  ASSERT_EQ(files.opened.size(), 1u);
  EXPECT_EQ(files.opened[0]->path, "/work/reports/NORTHLAN.ZAN");
  std::string expected;
  for (int line = 1; line <= 26; ++line) {
    channels.writeText(1, "Line -");
    channels.writeText(1, std::to_string(line));
    channels.writeText(1, std::string(1, '\x1A'));
    channels.writeLineEnd(1);
    expected += "Line -" + std::to_string(line) + "\x1A\r\n";
  }
  // The 26 lines come to 9 * 10 + 17 * 11 = 277 bytes, less than one 512-byte piece, so the close
  // has to write them out.
  channels.closeChannel(1);
  EXPECT_TRUE(files.opened[0]->finished);
  EXPECT_EQ(files.opened[0]->bytes(), expected);  // byte 26 kept, nothing added at the end
  EXPECT_FALSE(channels.isOpen(1));
}

TEST_F(OutputChannelsTest, WhereDrivesAreRealANameOnAnotherDriveIsOpenedThere) {
  files.realDrives = true;
  files.current = "D:/Reports";
  // Only C: has a directory of its own here. E: is unknown, so the third open is refused and
  // leaves no record.
  files.driveDirectories = {{'C', "C:/Users/Me"}};
  channels.openForOutput("Northlan.ZAN", 1);
  channels.openForOutput("c:Legion.ZAN", 2);
  EXPECT_EQ(raised([&] { channels.openForOutput("E:Legion.ZAN", 3); }).value_or(ProgramEnd{}).errorCode,
            error::kPathNotFound);
  ASSERT_EQ(files.opened.size(), 2u);
  EXPECT_EQ(files.opened[0]->path, "D:/Reports/NORTHLAN.ZAN");
  EXPECT_EQ(files.opened[1]->path, "C:/Users/Me/LEGION.ZAN");
}

TEST_F(OutputChannelsTest, DiskOutputLeavesInPiecesOf512Bytes) {
  channels.openForOutput("A.ZAN", 1);
  const auto& record = *files.opened[0];
  // 1300 bytes fill two pieces of 512 and leave 276 in the buffer.
  for (int i = 0; i < 1300; ++i) channels.writeText(1, std::string(1, static_cast<char>('a' + i % 26)));
  ASSERT_EQ(record.writes.size(), 2u);  // nothing is written byte by byte
  EXPECT_EQ(record.writes[0].size(), 512u);
  EXPECT_EQ(record.writes[1].size(), 512u);
  // The 276 waiting bytes and these 600 make 876: one more piece goes out and 364 stay behind
  // until the close.
  channels.writeText(1, std::string(600, 'x'));  // one write that fills the buffer and spills over
  ASSERT_EQ(record.writes.size(), 3u);
  channels.closeChannel(1);
  ASSERT_EQ(record.writes.size(), 4u);
  EXPECT_EQ(record.writes[3].size(), 1300u + 600u - 3 * 512u);
  EXPECT_EQ(record.bytes().substr(0, 3), "abc");
}

TEST_F(OutputChannelsTest, ThePrinterGetsEveryWriteAtOnceWithoutByte26) {
  channels.openForOutput("Prn", 1);
  const auto& record = *files.opened[0];
  EXPECT_TRUE(record.path.empty());
  // Byte 26 is taken out of the middle of the text, and the rest still goes to the printer as one
  // write.
  channels.writeText(1, "Net\x1Awork -");
  ASSERT_EQ(record.writes.size(), 1u);
  EXPECT_EQ(record.writes[0], "Network -");
  channels.writeText(1, "\x1A");
  // With byte 26 removed nothing is left, and no empty write is passed on.
  EXPECT_EQ(record.writes.size(), 1u);
  channels.writeLineEnd(1);
  ASSERT_EQ(record.writes.size(), 2u);
  EXPECT_EQ(record.writes[1], "\r\n");
  // Sending bytes doesn't complete the print job; only the close finishes it.
  EXPECT_FALSE(record.finished);
  channels.closeChannel(1);
  EXPECT_TRUE(record.finished);
  EXPECT_EQ(record.bytes(), "Network -\r\n");
}

TEST_F(OutputChannelsTest, PrnInAnyCaseOpensThePrinterAndNoFile) {
  for (const char* name : {"Prn", "PRN", "prn", "Sub\\pRn"}) {
    channels.openForOutput(name, 1);
    channels.closeChannel(1);
    ASSERT_FALSE(files.opened.empty());
    EXPECT_TRUE(files.opened.back()->path.empty()) << name;
  }
}

TEST_F(OutputChannelsTest, BlanksAreCountModulo255AndNoneBelowZero) {
  // A full 255 gives no blanks at all, and 1000 = 3 * 255 + 235 gives 235. The two extremes of
  // int32_t guard against overflow, and against a negative remainder being used as a length.
  const std::vector<std::pair<int32_t, size_t>> cases = {
      {INT32_MIN, 0}, {-1, 0},  {0, 0},   {1, 1},   {36, 36},    {40, 40},
      {254, 254},     {255, 0}, {256, 1}, {510, 0}, {1000, 235}, {INT32_MAX, 127},
  };
  channels.openForOutput("Prn", 1);
  const auto& record = *files.opened[0];
  for (const auto& [count, blanks] : cases) {
    channels.writeText(1, "x");
    channels.writeBlanks(1, count);
    channels.writeText(1, "y");
    const std::string line = record.bytes();
    // The record keeps growing from case to case, so the last "x" marks where the current one
    // starts.
    const auto x = line.rfind('x');
    EXPECT_EQ(line.substr(x), "x" + std::string(blanks, ' ') + "y") << count;
  }
  // The count does not depend on what the line holds already.
  channels.writeText(1, std::string(70, '-'));
  // 70 characters and 36 blanks pass column 80 on purpose: the blanks are neither shortened nor
  // moved to a new line.
  channels.writeBlanks(1, 36);
  channels.writeLineEnd(1);
  EXPECT_TRUE(record.bytes().ends_with(std::string(70, '-') + std::string(36, ' ') + "\r\n"));
}

TEST_F(OutputChannelsTest, LongLinesGetNoLineEndOfTheirOwn) {
  channels.openForOutput("A.ZAN", 1);
  // Two writes of 100 characters must stay on one line; the only line end is the one asked for.
  channels.writeText(1, std::string(100, 'N'));
  channels.writeText(1, std::string(100, 'M'));
  channels.writeLineEnd(1);
  channels.closeChannel(1);
  EXPECT_EQ(files.opened[0]->bytes(), std::string(100, 'N') + std::string(100, 'M') + "\r\n");
}

TEST_F(OutputChannelsTest, ClosingAFreeNumberDoesNothing) {
  channels.openForOutput("A.ZAN", 1);
  channels.closeChannel(1);
  files.finishStatus = FileStatus::DeviceFault;  // would show if anything were completed again
  // When nothing was raised, the default ProgramEnd supplies code 0, so 0 here means that the
  // close went through quietly.
  EXPECT_EQ(raised([&] { channels.closeChannel(1); }).value_or(ProgramEnd{}).errorCode, 0);
  // Closing accepts even numbers that opening refuses, such as 0, 256 and -1.
  for (const int number : {0, 2, 255, 256, -1})
    EXPECT_EQ(raised([&] { channels.closeChannel(number); }).value_or(ProgramEnd{}).errorCode, 0);
  EXPECT_EQ(files.opened.size(), 1u);
}

TEST_F(OutputChannelsTest, OpeningRefusesBadNumbersAndNames) {
  struct Case {
    std::string name;
    int channel;
    int code;
  };
  // Channel numbers run from 1 to 255, so 0, 256 and -1 are refused even with a good file name.
  const std::vector<Case> cases = {
      {"", 1, error::kBadFileNameOrNumber},
      {"A.ZAN", 0, error::kBadFileNameOrNumber},
      {"A.ZAN", 256, error::kBadFileNameOrNumber},
      {"A.ZAN", -1, error::kBadFileNameOrNumber},
      {".ZAN", 1, error::kBadFileName},
      {"A.B.ZAN", 1, error::kBadFileName},
      {"A+B.ZAN", 1, error::kBadFileName},
      {"D:A.ZAN", 1, error::kPathNotFound},
      {"", 0, error::kBadFileNameOrNumber},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(raised([&] { channels.openForOutput(c.name, c.channel); }).value_or(ProgramEnd{}).errorCode,
              c.code)
        << c.name << " " << c.channel;
  }
  EXPECT_TRUE(files.opened.empty());  // a refused name never reaches the file layer
  // A refusal leaves the number free.
  channels.openForOutput("My Emp.ZAN", 1);
  EXPECT_TRUE(channels.isOpen(1));
  EXPECT_EQ(files.opened[0]->path, "/work/reports/MY EMP.ZAN");
  // Takes away the layer's current directory after the channels were built, which shows that it is
  // asked for at each open and not remembered.
  files.current.reset();
  EXPECT_EQ(raised([&] { channels.openForOutput("B.ZAN", 2); }).value_or(ProgramEnd{}).errorCode,
            error::kPathNotFound);
}

TEST_F(OutputChannelsTest, ABoundNumberOrTheSameFileOnAnotherChannelIsAlreadyOpen) {
  // In capitals because typed parts are upper-cased while the current directory is kept as it
  // stands. Only so can "/work/a.zan" and "a.zan" both resolve to /WORK/A.ZAN.
  files.current = "/WORK";
  channels.openForOutput("a.zan", 1);
  EXPECT_EQ(raised([&] { channels.openForOutput("B.ZAN", 1); }).value_or(ProgramEnd{}).errorCode,
            error::kFileAlreadyOpen);
  for (const char* same :
       {"A.ZAN", ".\\a.zan", "C:A.ZAN", "C:\\WORK\\A.ZAN", "Sub\\..\\A.ZAN", "/work/a.zan"}) {
    // Files are compared by resolved host path, not by the name typed, so each of these spellings
    // is recognised as the open file.
    EXPECT_EQ(raised([&] { channels.openForOutput(same, 2); }).value_or(ProgramEnd{}).errorCode,
              error::kFileAlreadyOpen)
        << same;
  }
  EXPECT_FALSE(channels.isOpen(2));
  // The clash is found before the file layer is called, so the file being written on channel 1
  // isn't touched by a second open.
  EXPECT_EQ(files.opened.size(), 1u);
  // Other files, and the printer on more than one channel, are fine.
  channels.openForOutput("C:\\A.ZAN", 2);
  channels.openForOutput("Prn", 3);
  channels.openForOutput("prn", 4);
  EXPECT_EQ(files.opened.size(), 4u);
  // Once closed, the file may be opened again.
  channels.closeChannel(1);
  channels.openForOutput("A.ZAN", 5);
  EXPECT_TRUE(channels.isOpen(5));
}

TEST_F(OutputChannelsTest, EveryFileLayerFailureHasItsRunTimeError) {
  const std::vector<std::pair<FileStatus, int>> table = {
      {FileStatus::BadName, error::kBadFileName},
      {FileStatus::PathNotFound, error::kPathNotFound},
      {FileStatus::AccessDenied, error::kPathFileAccessError},
      {FileStatus::Locked, error::kPermissionDenied},
      {FileStatus::TooManyFiles, error::kTooManyFiles},
      {FileStatus::DiskFull, error::kDiskFull},
      {FileStatus::OutOfMemory, error::kOutOfMemory},
      {FileStatus::DeviceUnavailable, error::kDeviceUnavailable},
      {FileStatus::DeviceFault, error::kDeviceFault},
      {FileStatus::DeviceIoError, error::kDeviceIoError},
      {FileStatus::DeviceTimeout, error::kDeviceTimeout},
      {FileStatus::OutOfPaper, error::kOutOfPaper},
      {FileStatus::DiskNotReady, error::kDiskNotReady},
      {FileStatus::DiskMediaError, error::kDiskMediaError},
  };
  for (const auto& [status, code] : table) {
    // The same number serves for every status, which works only because a failed open leaves it
    // free.
    files.openStatus = status;
    EXPECT_EQ(raised([&] { channels.openForOutput("A.ZAN", 1); }).value_or(ProgramEnd{}).errorCode, code)
        << static_cast<int>(status);
    EXPECT_FALSE(channels.isOpen(1));
  }
}

TEST_F(OutputChannelsTest, ARequestToEndThatCutsThePrinterShortEndsTheProgramAsAQuit) {
  // At the open, at a write and at the close: no run-time error, the printer abandoned, the
  // number free.
  const auto endsAsAQuit = [](auto&& action) {
    try {
      action();
    } catch (const ProgramEnd& end) {
      // True only for a Quit without an error code; a run-time error, or no exception at all,
      // counts as false.
      return end.reason == ProgramEnd::Reason::Quit && end.errorCode == 0;
    }
    return false;
  };
  files.openStatus = FileStatus::Interrupted;
  EXPECT_TRUE(endsAsAQuit([&] { channels.openForOutput("Prn", 1); }));
  EXPECT_FALSE(channels.isOpen(1));

  files.openStatus = FileStatus::Ok;
  // Writes are counted from 0, so "Northland" goes through and the line end after it is
  // interrupted.
  files.failingWrite = 1;
  files.writeFailure = FileStatus::Interrupted;
  channels.openForOutput("Prn", 1);
  channels.writeText(1, "Northland");
  EXPECT_TRUE(endsAsAQuit([&] { channels.writeLineEnd(1); }));
  EXPECT_TRUE(files.opened[0]->destroyed);
  EXPECT_FALSE(files.opened[0]->finished);
  EXPECT_FALSE(channels.isOpen(1));

  files.failingWrite.reset();
  files.finishStatus = FileStatus::Interrupted;
  channels.openForOutput("Prn", 1);
  EXPECT_TRUE(endsAsAQuit([&] { channels.closeChannel(1); }));
  EXPECT_FALSE(channels.isOpen(1));
  channels.closeAll();  // nothing left to close
  // The refused first open left no record, so the two are the job cut short at a write and the one
  // cut short at its close.
  EXPECT_EQ(files.opened.size(), 2u);
}

TEST_F(OutputChannelsTest, AFailingWriteIsReportedWhereTheChannelWasOpened) {
  // Counted from 0, so the first piece of 512 bytes succeeds and the second fails.
  files.failingWrite = 1;
  files.writeFailure = FileStatus::DiskFull;
  // Kept so that the location in the error can be compared with the place of the open.
  const auto openedAt = std::source_location::current();
  channels.openForOutput("A.ZAN", 1, openedAt);
  channels.writeText(1, std::string(600, 'x'));  // the first 512 bytes go out
  try {
    // 88 bytes are still waiting from the first call; with these 600 they complete the second
    // piece, whose write fails.
    channels.writeText(1, std::string(600, 'y'));
    FAIL() << "the second piece of 512 bytes should have failed";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.errorCode, error::kDiskFull);
    EXPECT_EQ(end.location, callSiteLocation(openedAt));
  }
  // The file is abandoned, never completed, and the number is free.
  EXPECT_TRUE(files.opened[0]->destroyed);
  EXPECT_FALSE(files.opened[0]->finished);
  EXPECT_FALSE(channels.isOpen(1));
  // After the failure the number counts as free, so another write is refused as a bad number and
  // doesn't repeat the disk error.
  EXPECT_EQ(raised([&] { channels.writeText(1, "z"); }).value_or(ProgramEnd{}).errorCode,
            error::kBadFileNameOrNumber);
}

TEST_F(OutputChannelsTest, FailuresAtCloseFreeTheNumber) {
  // The five bytes written below stay in the buffer, so the first write, and with it the failure,
  // comes during the close.
  files.failingWrite = 0;
  files.writeFailure = FileStatus::AccessDenied;
  channels.openForOutput("A.ZAN", 1);
  channels.writeText(1, "short");
  const auto closedAt = std::source_location::current();
  try {
    channels.closeChannel(1, closedAt);
    FAIL() << "writing out the buffer should have failed";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.errorCode, error::kPathFileAccessError);
    // An error while closing is located at the close, unlike one during a write, which is located
    // at the open.
    EXPECT_EQ(end.location, callSiteLocation(closedAt));
  }
  // After the failed write the file must not be completed, or a cut report could pass for a good
  // one.
  EXPECT_FALSE(files.opened[0]->finished);
  EXPECT_FALSE(channels.isOpen(1));

  files.failingWrite.reset();
  // Here the bytes reach the printer and it is the completion that fails; the number must be free
  // all the same, so a second close raises nothing.
  files.finishStatus = FileStatus::DeviceFault;
  channels.openForOutput("Prn", 1);
  channels.writeText(1, "paper");
  EXPECT_EQ(raised([&] { channels.closeChannel(1); }).value_or(ProgramEnd{}).errorCode, error::kDeviceFault);
  EXPECT_FALSE(channels.isOpen(1));
  EXPECT_EQ(raised([&] { channels.closeChannel(1); }).value_or(ProgramEnd{}).errorCode, 0);
}

TEST_F(OutputChannelsTest, WritingToAFreeNumberIsABadFileNumber) {
  EXPECT_EQ(raised([&] { channels.writeText(1, "x"); }).value_or(ProgramEnd{}).errorCode,
            error::kBadFileNameOrNumber);
  // Zero blanks would write nothing, yet the call is refused: the channel number is checked
  // whatever the count.
  EXPECT_EQ(raised([&] { channels.writeBlanks(7, 0); }).value_or(ProgramEnd{}).errorCode,
            error::kBadFileNameOrNumber);
  EXPECT_EQ(raised([&] { channels.writeLineEnd(300); }).value_or(ProgramEnd{}).errorCode,
            error::kBadFileNameOrNumber);
}

TEST_F(OutputChannelsTest, AtTheEndThePrinterIsClosedAndAnUnfinishedSaveIsAbandoned) {
  // Deliberately not written out: a save cut short must leave the old file as it was.
  files.finishStatus = FileStatus::DeviceFault;
  channels.openForOutput("Prn", 1);
  channels.writeText(1, "printed");
  channels.openForOutput("A.ZAN", 2);
  channels.writeText(2, "half a report");
  // The printer's fault at completion is swallowed: closeAll raises nothing and still goes on to
  // deal with the other channel.
  EXPECT_EQ(raised([&] { channels.closeAll(); }).value_or(ProgramEnd{}).errorCode, 0);
  EXPECT_TRUE(files.opened[0]->finished);
  EXPECT_EQ(files.opened[0]->bytes(), "printed");
  EXPECT_FALSE(files.opened[1]->finished);
  EXPECT_TRUE(files.opened[1]->destroyed);
  // The 13 bytes of the unfinished save were still in the buffer and are dropped, not written out.
  EXPECT_TRUE(files.opened[1]->writes.empty());
  EXPECT_FALSE(channels.isOpen(1));
  EXPECT_FALSE(channels.isOpen(2));
}

TEST(OutputChannels, GoingAwayAbandonsWhatIsOpen) {
  // Declared outside the inner block so that its records can still be read after the channels are
  // destroyed.
  FakeFileLayer files;
  {
    OutputChannels channels(files);
    channels.openForOutput("A.ZAN", 1);
    channels.writeText(1, "x");
  }
  // Destroying the channels releases the file without completing it, the same outcome that
  // closeAll gives an unfinished save.
  EXPECT_TRUE(files.opened[0]->destroyed);
  EXPECT_FALSE(files.opened[0]->finished);
}

}  // namespace
}  // namespace zan::console
