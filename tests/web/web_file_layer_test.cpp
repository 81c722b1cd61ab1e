// The page's files: a finished report file is offered as a download under its name with exactly
// its bytes, a finished print is shown in a print view with its title and lines, and nothing is
// handed out before a destination is finished or after it is abandoned.
#include "platform/web/web_file_layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/northland.h"

namespace zan::platform::web {
namespace {

// One call of offerDownload, kept for the test to look at.
struct Download {
  std::string name;
  std::string bytes;
};
struct Print {
  std::string title;
  std::vector<std::string> lines;
};

// Stands in for the page and records what it is handed, in order. It must outlive the WebFileLayer
// that uses it, so each test declares it first.
class RecordingPage : public PageOutput {
 public:
  void offerDownload(const std::string& name, std::string_view bytes) override {
    // The view's bytes belong to the caller, so they are copied here to remain valid after the
    // call.
    downloads.push_back({name, std::string(bytes)});
  }
  void showPrintView(const std::string& title, const std::vector<std::string>& lines) override {
    prints.push_back({title, lines});
  }

  std::vector<Download> downloads;
  std::vector<Print> prints;
};

TEST(WebFileLayerTest, TheOnlyDirectoryIsTheRoot) {
  RecordingPage page;
  WebFileLayer files(page);
  EXPECT_EQ(files.currentDirectory(), "/");
}

// Follows one file through its whole life: several writes are joined in order, finish hands them
// over once, and after that both write and finish report DeviceIoError without a second download.
TEST(WebFileLayerTest, AFinishedFileIsOfferedWithExactlyItsBytes) {
  RecordingPage page;
  WebFileLayer files(page);
  OpenedFile opened = files.openForReplacement("/NORTHLAN.ZAN");
  ASSERT_EQ(opened.status, FileStatus::Ok);
  ASSERT_NE(opened.file, nullptr);
  const std::string report = testing::northlandReport();
  // The length is given because the bytes begin with a zero, at which a plain string literal would
  // end. The zero, the bytes above 127 and the 26 must pass through unchanged.
  const std::string binary("\0\x80\xFF\r\n\x1A", 6);
  EXPECT_EQ(opened.file->write(report.substr(0, 100)), FileStatus::Ok);
  EXPECT_EQ(opened.file->write(report.substr(100)), FileStatus::Ok);
  EXPECT_EQ(opened.file->write(binary), FileStatus::Ok);
  EXPECT_TRUE(page.downloads.empty()) << "nothing is offered before the file is finished";
  EXPECT_EQ(opened.file->finish(), FileStatus::Ok);
  ASSERT_EQ(page.downloads.size(), 1u);
  EXPECT_EQ(page.downloads[0].name, "NORTHLAN.ZAN");
  EXPECT_EQ(page.downloads[0].bytes, report + binary);
  EXPECT_EQ(opened.file->write("more"), FileStatus::DeviceIoError);
  EXPECT_EQ(opened.file->finish(), FileStatus::DeviceIoError);
  EXPECT_EQ(page.downloads.size(), 1u);
}

// Opening the same name again starts with empty contents and replaces no earlier download: the
// second holds "second" alone.
TEST(WebFileLayerTest, EachSaveIsADownloadOfItsOwn) {
  RecordingPage page;
  WebFileLayer files(page);
  for (const char* bytes : {"first", "second"}) {
    OpenedFile opened = files.openForReplacement("/IRON-FIS.ZAN");
    ASSERT_NE(opened.file, nullptr);
    opened.file->write(bytes);
    opened.file->finish();
  }
  ASSERT_EQ(page.downloads.size(), 2u);
  EXPECT_EQ(page.downloads[1].name, "IRON-FIS.ZAN");
  EXPECT_EQ(page.downloads[1].bytes, "second");
}

// Each block ends without a call of finish, so the half-written contents must be dropped when the
// opened file goes out of scope.
TEST(WebFileLayerTest, AnAbandonedFileIsOfferedNothing) {
  RecordingPage page;
  WebFileLayer files(page);
  {
    OpenedFile opened = files.openForReplacement("/NORTHLAN.ZAN");
    ASSERT_NE(opened.file, nullptr);
    opened.file->write("half a report");
  }
  {
    OpenedFile printing = files.openPrinter();
    ASSERT_NE(printing.file, nullptr);
    printing.file->write("half a print");
  }
  EXPECT_TRUE(page.downloads.empty());
  EXPECT_TRUE(page.prints.empty());
}

// A usable path is one slash and a name. A further slash names a directory that does not exist
// here, a name without the leading slash is not found either, and the bare root is refused as
// AccessDenied. In all these cases no file object comes back.
TEST(WebFileLayerTest, APathThroughADirectoryIsNotFound) {
  struct Case {
    const char* path;
    FileStatus status;
  };
  const Case cases[] = {
      {"/REPORTS/NORTHLAN.ZAN", FileStatus::PathNotFound},
      {"/A/B/C.ZAN", FileStatus::PathNotFound},
      {"NORTHLAN.ZAN", FileStatus::PathNotFound},
      {"/", FileStatus::AccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingPage page;
    WebFileLayer files(page);
    const OpenedFile opened = files.openForReplacement(c.path);
    EXPECT_EQ(opened.status, c.status);
    EXPECT_EQ(opened.file, nullptr);
  }
}

TEST(WebFileLayerTest, APrintIsShownWithItsTitleAndLines) {
  RecordingPage page;
  WebFileLayer files(page);
  OpenedFile opened = files.openPrinter();
  ASSERT_EQ(opened.status, FileStatus::Ok);
  ASSERT_NE(opened.file, nullptr);
  const std::string report = testing::northlandReport();
  EXPECT_EQ(opened.file->write(report), FileStatus::Ok);
  EXPECT_TRUE(page.prints.empty());
  EXPECT_EQ(opened.file->finish(), FileStatus::Ok);
  ASSERT_EQ(page.prints.size(), 1u);
  // openPrinter takes no name, so the title has to come from the written bytes: the report's first
  // line without its 36 leading blanks.
  EXPECT_EQ(page.prints[0].title, "ZAN report: Northland");
  // The title line and the 25 figure lines make 26. The CR LF after the last line must not add an
  // empty one, and the check stops the test before the lines are indexed.
  ASSERT_EQ(page.prints[0].lines.size(), 26u);
  EXPECT_EQ(page.prints[0].lines[0], std::string(36, ' ') + "Northland");
  for (size_t i = 0; i < testing::northlandFigureLines().size(); ++i) {
    EXPECT_EQ(page.prints[0].lines[i + 1], testing::northlandFigureLines()[i]);
  }
}

// The line feed ends a line, and a carriage return is dropped only directly before it. A rest
// without an ending still counts as a line, but empty input gives no lines at all.
TEST(WebFileLayerTest, PrintViewLinesAreTheLinesTheBytesEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"lines ended by CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"an empty line kept", "one\r\n\r\nthree\r\n", {"one", "", "three"}},
      {"a lone line feed", "one\ntwo\n", {"one", "two"}},
      {"an unended rest", "one\r\ntwo", {"one", "two"}},
      {"a carriage return inside a line stays", "a\rb\r\n", {"a\rb"}},
      {"nothing", "", {}},
      {"code page 437 as UTF-8",
       "\x82t\xE9\r\n\xC9\xCD\xBB\r\n",
       {"\xC3\xA9t\xCE\x98", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"}},
  };
  // The expected lines are UTF-8 while the input is code page 437, so the byte 0x82 must come out
  // as the two bytes of é.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printViewLines(c.bytes), c.lines);
  }
}

}  // namespace
}  // namespace zan::platform::web
