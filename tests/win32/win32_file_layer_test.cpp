// The Windows file layer on real files, under wine or Windows: saving, replacing, the refusals and
// failures with the outcomes the POSIX layer gives, names from code page 437, and long paths.
#include "platform/win32/win32_file_layer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "console/output_channels.h"
#include "platform/win32/error_status.h"

namespace zan::platform::win32 {
namespace {

namespace fs = std::filesystem;

// Gives an empty string for a file that cannot be opened, just as for an empty one. Tests that
// care whether a file exists therefore compare entries() as well.
std::string readFile(const fs::path& path) {
  // Without the binary flag, Windows would turn CR LF into LF and end the file at byte 0x1A, and
  // the comparison with allBytes() would fail.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Puts files in place without the layer under test. The stream closes on return, so the contents
// are complete before the next step reads the file, locks it or changes its attributes.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The form of `path` that the system reaches however long it is. (The C++ library's directory
// functions do not take it, so the tests list, make and remove directories through the system.)
std::wstring extended(const fs::path& path) {
  // Behind this prefix the system takes the path literally: it must be absolute, with backslashes
  // and no . or .. parts.
  return L"\\\\?\\" + path.wstring();
}

// The names in a directory, sorted.
std::vector<std::wstring> entries(const fs::path& directory) {
  // Stays empty when the directory cannot be searched, so an empty result does not prove that the
  // directory exists.
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  // The first call already fills `found` with a name, hence the loop that tests at its end.
  HANDLE search = ::FindFirstFileW((extended(directory) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    // removeTree walks these names, so . and .. would send it back into the same directory or up
    // into its parent. The names are copied, as the next find overwrites the buffer that `name`
    // points into.
    if (name != L"." && name != L"..") names.emplace_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  // The system promises no order. Sorting goes by character value, so a leading dot comes before
  // the letters and ä or ß after them; the expected lists are written that way.
  std::sort(names.begin(), names.end());
  return names;
}

// Removes the directory `path` with all it holds, read-only files included.
void removeTree(const fs::path& path) {
  // entries() has returned the whole list and closed its search before anything is deleted, so the
  // walk is not disturbed and no open handle keeps the directory from going.
  for (const std::wstring& name : entries(path)) {
    const fs::path inside = path / name;
    // Read before the next line resets the attributes, which it does because a read-only file
    // cannot be deleted.
    const DWORD attributes = ::GetFileAttributesW(extended(inside).c_str());
    ::SetFileAttributesW(extended(inside).c_str(), FILE_ATTRIBUTE_NORMAL);
    // The failure value has all bits set, the directory bit among them, so it must be ruled out
    // first.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      removeTree(inside);
    } else {
      ::DeleteFileW(extended(inside).c_str());
    }
  }
  ::RemoveDirectoryW(extended(path).c_str());
}

// 261 bytes: each value once, then CR LF, 0x1A, CR LF. They show up a layer that stops at a zero
// byte or at 0x1A, or that translates line ends.
std::string allBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes + "\r\n\x1A\r\n";
}

// Gives each test its own scratch directory and removes it afterwards. `previous` is recorded when
// the object is built, before a test can change the current directory, and TearDown returns there
// first because Windows does not remove a directory that a process is in.
class Win32FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    ASSERT_FALSE(error) << error.message();
    // create_directory returns false for a name already taken, so the next attempt number is
    // tried, up to 100 of them.
    for (int attempt = 0; attempt < 100 && dir.empty(); ++attempt) {
      const fs::path candidate = base / ("zan-files-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                         std::to_string(::GetTickCount64()) + "-" + std::to_string(attempt));
      if (fs::create_directory(candidate, error)) dir = candidate;
    }
    ASSERT_FALSE(dir.empty()) << "no scratch directory";
  }
  void TearDown() override {
    // TearDown also runs after SetUp has failed, and then there is nothing to remove.
    if (dir.empty()) return;
    ::SetCurrentDirectoryW(previous.c_str());
    if (HasFailure()) {
      std::cerr << "The test failed; its files are kept in " << dir.string() << "\n";
      return;
    }
    removeTree(dir);
  }

  std::string host(const fs::path& path) const { return hostPath(path.wstring()); }

  // Runs a whole save and returns the first status that is not Ok. The file may be used only once
  // the opening has succeeded, and finish() must come last, as the old contents stay until then.
  FileStatus save(const fs::path& path, const std::string& bytes) {
    OpenedFile opened = files.openForReplacement(host(path));
    if (opened.status != FileStatus::Ok) return opened.status;
    // Returning here destroys the opened file unfinished, which abandons the replacement.
    if (const FileStatus status = opened.file->write(bytes); status != FileStatus::Ok) return status;
    return opened.file->finish();
  }

  const fs::path previous = fs::current_path();
  fs::path dir;
  Win32FileLayer files;
};

// The old file has 2002 bytes and the new contents 261, so writing over its start would leave a
// tail that the comparison finds. The directory listings show that no working file remains after
// finish().
TEST_F(Win32FileLayerTest, AReplacementTakesEffectOnlyWhenFinished) {
  const fs::path report = dir / "NORTHLAN.ZAN";
  const std::string old = std::string(2000, 'o') + "\r\n";
  writeFile(report, old);
  OpenedFile opened = files.openForReplacement(host(report));
  ASSERT_EQ(opened.status, FileStatus::Ok);
  ASSERT_EQ(opened.file->write(allBytes()), FileStatus::Ok);
  // Everything is written by now but not finished, so a reader must still find the old contents.
  EXPECT_EQ(readFile(report), old);
  ASSERT_EQ(opened.file->finish(), FileStatus::Ok);
  EXPECT_EQ(readFile(report), allBytes());  // the longer old file is cut, not overwritten at its start
  EXPECT_EQ(entries(dir), std::vector<std::wstring>{L"NORTHLAN.ZAN"});
  // A new file, then saved again over itself.
  ASSERT_EQ(save(dir / "A.ZAN", "first"), FileStatus::Ok);
  ASSERT_EQ(save(dir / "A.ZAN", "second"), FileStatus::Ok);
  EXPECT_EQ(readFile(dir / "A.ZAN"), "second");
  EXPECT_EQ(entries(dir), (std::vector<std::wstring>{L"A.ZAN", L"NORTHLAN.ZAN"}));
  // A hidden file stays hidden.
  ASSERT_TRUE(::SetFileAttributesW((dir / "A.ZAN").c_str(), FILE_ATTRIBUTE_HIDDEN));
  // The new contents are written to another file, which has attributes of its own; the hidden one
  // lasts only if the save carries it over.
  ASSERT_EQ(save(dir / "A.ZAN", "third"), FileStatus::Ok);
  EXPECT_EQ(readFile(dir / "A.ZAN"), "third");
  EXPECT_NE(::GetFileAttributesW((dir / "A.ZAN").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Neither block calls finish(), so the cleaning up is left to the end of each scope. The second
// has no old file, and must leave neither NEW.ZAN nor a working file behind.
TEST_F(Win32FileLayerTest, AnAbandonedReplacementLeavesTheOldFileAndNothingElse) {
  const fs::path report = dir / "A.ZAN";
  writeFile(report, "old");
  {
    OpenedFile opened = files.openForReplacement(host(report));
    ASSERT_EQ(opened.status, FileStatus::Ok);
    ASSERT_EQ(opened.file->write(std::string(5000, 'n')), FileStatus::Ok);
    EXPECT_EQ(entries(dir).size(), 2u);  // the new contents wait beside the old file
  }
  {
    OpenedFile opened = files.openForReplacement(host(dir / "NEW.ZAN"));
    ASSERT_EQ(opened.status, FileStatus::Ok);
  }
  EXPECT_EQ(readFile(report), "old");
  EXPECT_EQ(entries(dir), std::vector<std::wstring>{L"A.ZAN"});
}

TEST_F(Win32FileLayerTest, RefusalsAndFailuresHaveThePosixLayersOutcomes) {
  const fs::path readOnly = dir / "KEPT.ZAN";
  writeFile(readOnly, "kept");
  ASSERT_TRUE(::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  fs::create_directory(dir / "FOLDER");
  writeFile(dir / "PLAIN", "");
  const fs::path locked = dir / "LOCKED.ZAN";
  writeFile(locked, "locked");
  // Share mode 0 keeps every other open out while the handle lives, which is what makes this file
  // Locked.
  HANDLE holder = ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  struct Case {
    fs::path path;
    FileStatus status;
  };
  const std::vector<Case> cases = {
      {readOnly, FileStatus::AccessDenied},
      {dir / "FOLDER", FileStatus::AccessDenied},
      {dir / "NUL", FileStatus::AccessDenied},  // a device's name, in any folder
      {locked, FileStatus::Locked},
      {dir / "MISSING" / "A.ZAN", FileStatus::PathNotFound},
      {dir / "MISSING" / "DEEPER" / "A.ZAN", FileStatus::PathNotFound},
      {dir / "PLAIN" / "A.ZAN", FileStatus::PathNotFound},
  };
  // Each refusal must come from the opening itself, with no file object, before a caller has
  // written anything.
  for (const auto& c : cases) {
    const OpenedFile opened = files.openForReplacement(host(c.path));
    EXPECT_EQ(opened.status, c.status) << c.path.string();
    EXPECT_EQ(opened.file, nullptr) << c.path.string();
  }
  ::CloseHandle(holder);
  EXPECT_EQ(readFile(readOnly), "kept");
  // Readable only because the holder is closed by now; before that, readFile would have given an
  // empty string.
  EXPECT_EQ(readFile(locked), "locked");
  // The refused saves left no working files and did not create the MISSING folder.
  EXPECT_EQ(entries(dir), (std::vector<std::wstring>{L"FOLDER", L"KEPT.ZAN", L"LOCKED.ZAN", L"PLAIN"}));
  EXPECT_EQ(files.openForReplacement("relative/A.ZAN").status, FileStatus::BadName);
  EXPECT_EQ(files.openForReplacement("C:/\xFF.ZAN").status, FileStatus::BadName);
}

// Checks the mapping from error codes directly, since a full disk or a failing device cannot
// easily be brought about. It needs no scratch directory, hence no fixture.
TEST(Win32ErrorStatus, EachFaultHasTheOutcomeThePosixLayerGivesIt) {
  const std::vector<std::pair<DWORD, FileStatus>> cases = {
      {ERROR_DISK_FULL, FileStatus::DiskFull},
      {ERROR_HANDLE_DISK_FULL, FileStatus::DiskFull},
      {1295, FileStatus::DiskFull},  // a quota reached
      {ERROR_ACCESS_DENIED, FileStatus::AccessDenied},
      {ERROR_WRITE_PROTECT, FileStatus::AccessDenied},
      {ERROR_PATH_NOT_FOUND, FileStatus::PathNotFound},
      {ERROR_FILE_NOT_FOUND, FileStatus::PathNotFound},
      {ERROR_INVALID_DRIVE, FileStatus::PathNotFound},
      {ERROR_FILENAME_EXCED_RANGE, FileStatus::BadName},
      {ERROR_SHARING_VIOLATION, FileStatus::Locked},
      {ERROR_TOO_MANY_OPEN_FILES, FileStatus::TooManyFiles},
      {ERROR_NOT_ENOUGH_MEMORY, FileStatus::OutOfMemory},
      {ERROR_NOT_READY, FileStatus::DiskNotReady},
      {ERROR_IO_DEVICE, FileStatus::DeviceIoError},
  };
  for (const auto& [error, status] : cases) EXPECT_EQ(diskStatus(error), status) << error;
}

TEST_F(Win32FileLayerTest, NamesTypedInCodePage437AreSavedUnderTheirUnicodeNames) {
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.c_str()));
  EXPECT_EQ(files.currentDirectory(), host(dir));
  // Clearing bit 0x20 makes an ASCII letter upper case: c, 0x63, becomes C, 0x43, and C stays as
  // it is.
  EXPECT_EQ(files.currentDirectoryOn(static_cast<char>(dir.wstring()[0] & ~0x20)), host(dir));
  fs::create_directory(dir / "SUB");
  console::OutputChannels channels{files};
  // ä, É and ß (code page 437's 0x84, 0x90 and 0xE1), and a name on the current drive from its root.
  const std::string drive = host(dir).substr(0, 2);
  const std::string fromRoot = drive + host(dir).substr(2) + "/Sub/Legion.zan";
  // The saved names come out in upper case for ASCII letters only: x becomes X, but ä stays small.
  // Sub finds the existing folder SUB.
  for (const std::string& name :
       {std::string("\x84x\x90.zan"), std::string("Northlan.ZAN"), std::string("sub\\\xE1.ZAN"), fromRoot}) {
    channels.openForOutput(name, 1);
    channels.writeText(1, "report");
    channels.closeChannel(1);
  }
  EXPECT_EQ(entries(dir), (std::vector<std::wstring>{L"NORTHLAN.ZAN", L"SUB", L"\u00e4X\u00c9.ZAN"}));
  EXPECT_EQ(entries(dir / "SUB"), (std::vector<std::wstring>{L"LEGION.ZAN", L"\u00df.ZAN"}));
  EXPECT_EQ(readFile(dir / L"\u00e4X\u00c9.ZAN"), "report");
}

// A working file is named .zan-, eight hexadecimal digits and .tmp. The g in 0123abcg and the word
// notours do not fit, so those files must stay.
TEST_F(Win32FileLayerTest, ASaveRemovesWhatKilledSavesLeftAndNothingElse) {
  writeFile(dir / ".zan-0123abcd.tmp", "left behind");
  writeFile(dir / ".zan-0123abcg.tmp", "not one of ours");
  writeFile(dir / ".zan-notours.tmp", "not one of ours");
  // A save still running holds its file open, sharing it only with the move that puts it in place.
  const fs::path running = dir / ".zan-89abcdef.tmp";
  HANDLE holder = ::CreateFileW(running.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The holder is still open during this save, so 89abcdef must survive although its name fits the
  // pattern.
  ASSERT_EQ(save(dir / "A.ZAN", "new"), FileStatus::Ok);
  ::CloseHandle(holder);
  EXPECT_EQ(entries(dir), (std::vector<std::wstring>{L".zan-0123abcg.tmp", L".zan-89abcdef.tmp",
                                                     L".zan-notours.tmp", L"A.ZAN"}));
}

TEST_F(Win32FileLayerTest, PathsLongerThanTheOrdinaryLimitAreSavedToo) {
  fs::path deep = dir;
  // Each round adds 61 characters, a separator and 60 letters, until the path has at least 520,
  // twice MAX_PATH. The folders are made one by one because the system call creates only the last
  // part of a path.
  while (deep.wstring().size() < 2 * MAX_PATH) {
    deep /= std::wstring(60, L'd');
    ASSERT_TRUE(::CreateDirectoryW(extended(deep).c_str(), nullptr)) << ::GetLastError();
  }
  const std::string path = host(deep) + "/A.ZAN";
  ASSERT_GT(path.size(), size_t{MAX_PATH});
  ASSERT_EQ(save(deep / "A.ZAN", "deep"), FileStatus::Ok);
  // The second save covers replacing an existing file at this length, not just creating one.
  ASSERT_EQ(save(deep / "A.ZAN", "deeper"), FileStatus::Ok);
  EXPECT_EQ(readFile(extended(deep / "A.ZAN")), "deeper");
  EXPECT_EQ(entries(deep), std::vector<std::wstring>{L"A.ZAN"});
  EXPECT_EQ(windowsPath(path)->substr(0, 4), L"\\\\?\\");
}

}  // namespace
}  // namespace zan::platform::win32
