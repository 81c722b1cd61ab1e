// The POSIX file layer on the real file system: atomic replacement and its failures, and the
// printer as a file, a terminal and a command.
#include "platform/posix/posix_file_layer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/errno_status.h"
#include "platform/posix/printer.h"
#include "platform/posix/replacement_file.h"
#include "tests/support/scratch_files.h"
#include "tests/support/unnamed_files.h"

namespace zan::platform::posix {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::readFile;
using testing::ScratchDirectory;
using testing::setImmutable;
using testing::writeFile;

// Every byte value, and the line ends and byte 26 the report may hold.
std::string allBytes() {
  std::string bytes;
  // The first byte is zero, so code that took the contents for a C string would lose all of them.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes + "\r\n\x1A\r\n";
}

// Runs `checks` in a child process that may make no unnamed files; what they found wrong (empty
// when nothing), or nothing when the child could not be made so.
std::optional<std::string> withoutUnnamedFiles(const std::function<std::string()>& checks) {
  // Carries the findings to the parent, which cannot see the child's memory.
  int report[2];
  if (::pipe(report) != 0) return std::nullopt;
  // A separate process keeps the refusal away from the tests that run later in this one.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    // Status 2 tells the parent that the checks never ran.
    if (!testing::refuseUnnamedFiles()) ::_exit(2);
    const std::string wrong = checks();
    // Must come before _exit, which skips destructors and exit handlers. That is needed here: the
    // child holds a copy of the fixture, and cleaning it up would delete the scratch directory the
    // parent still uses.
    [[maybe_unused]] const ssize_t written = ::write(report[1], wrong.data(), wrong.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string wrong;
  char buffer[512];
  // The end of file comes once the child is gone, because the parent has closed its own write end.
  // Reading before waitpid keeps a long report from filling the pipe and blocking the child.
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) wrong.append(buffer, size_t(got));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Any end other than exit status 0, a signal included, gives nullopt, on which the callers skip
  // their test.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return wrong;
}

// Gives each test a scratch directory and a file layer without a printer setting. Tests note the
// mounts and inode flags they set in the lists below, and TearDown undoes them before the members
// are destroyed: a mount point or an immutable or append-only entry could not be deleted with the
// directory.
class PosixFileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.empty()) << "no scratch directory"; }
  void TearDown() override {
    // MNT_DETACH takes the mount out of the tree even while something on it is still in use.
    for (const auto& mount : mounts) ::umount2(mount.c_str(), MNT_DETACH);
    for (const auto& path : immutables) setImmutable(path, false);
    for (const auto& path : appendOnly) testing::setInodeFlag(path, FS_APPEND_FL, false);
  }
  // Makes `path` immutable for the rest of the test, or skips the test where that cannot be done.
  bool makeImmutable(const fs::path& path) {
    // Only reports failure; GTEST_SKIP leaves just the function it stands in, so the caller has to
    // skip for itself.
    if (!setImmutable(path, true)) return false;
    immutables.push_back(path);
    return true;
  }
  // Opens `name` in the test's directory for replacement, writes `bytes` and finishes.
  FileStatus save(const fs::path& path, const std::string& bytes) {
    // The first failure is returned as it is, whichever step it came from. On an early return the
    // opened file is destroyed unfinished, which abandons the replacement.
    OpenedFile opened = files.openForReplacement(path.string());
    if (opened.status != FileStatus::Ok) return opened.status;
    if (const FileStatus status = opened.file->write(bytes); status != FileStatus::Ok) return status;
    return opened.file->finish();
  }

  ScratchDirectory scratch{"zan-files"};
  // Members are initialised in the order they are declared, so scratch must stay above this one.
  const fs::path dir = scratch.path();
  std::vector<fs::path> immutables;
  std::vector<fs::path> appendOnly;
  std::vector<fs::path> mounts;
  PosixFileLayer files{std::nullopt};
};

TEST_F(PosixFileLayerTest, ReplacingTakesEffectOnlyWhenFinished) {
  const fs::path report = dir / "NORTHLAN.ZAN";
  const std::string old = std::string(2000, 'o') + "\r\n";
  writeFile(report, old);
  OpenedFile opened = files.openForReplacement(report.string());
  ASSERT_EQ(opened.status, FileStatus::Ok);
  ASSERT_EQ(opened.file->write("new\r\n"), FileStatus::Ok);
  // Reading by name must still give the old contents here, although the new ones are already
  // written.
  EXPECT_EQ(readFile(report), old);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"NORTHLAN.ZAN"});  // the new contents have no name yet
  ASSERT_EQ(opened.file->finish(), FileStatus::Ok);
  EXPECT_EQ(readFile(report), "new\r\n");  // the longer old file is cut, not overwritten at its start
  EXPECT_EQ(entries(dir), std::vector<std::string>{"NORTHLAN.ZAN"});
}

TEST_F(PosixFileLayerTest, SavingTwiceLeavesOneFileWithTheLastContents) {
  const fs::path report = dir / "A.ZAN";
  ASSERT_EQ(save(report, allBytes()), FileStatus::Ok);
  ASSERT_EQ(save(report, allBytes()), FileStatus::Ok);
  EXPECT_EQ(readFile(report), allBytes());
  EXPECT_EQ(entries(dir), std::vector<std::string>{"A.ZAN"});
}

TEST_F(PosixFileLayerTest, AnAbandonedReplacementLeavesTheOldFileAndNothingElse) {
  const fs::path report = dir / "A.ZAN";
  writeFile(report, "old");
  {
    // Goes out of scope without finish; its destructor has to give up the 5000 bytes.
    OpenedFile opened = files.openForReplacement(report.string());
    ASSERT_EQ(opened.status, FileStatus::Ok);
    ASSERT_EQ(opened.file->write(std::string(5000, 'n')), FileStatus::Ok);
  }
  EXPECT_EQ(readFile(report), "old");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"A.ZAN"});
  {
    // The same without an old file and without a write: not even an empty NEW.ZAN may appear.
    OpenedFile opened = files.openForReplacement((dir / "NEW.ZAN").string());
    ASSERT_EQ(opened.status, FileStatus::Ok);
  }
  EXPECT_EQ(entries(dir), std::vector<std::string>{"A.ZAN"});
}

TEST_F(PosixFileLayerTest, WithoutUnnamedFilesTheNewFileIsNamedFromTheStart) {
  const fs::path report = dir / "A.ZAN";
  const std::optional<std::string> wrong = withoutUnnamedFiles([&] {
    std::string found;
    // Collects failures as text, because a gtest failure recorded in the child process would
    // vanish with it.
    const auto expect = [&](bool holds, const char* what) {
      if (!holds) found += std::string(what) + "; ";
    };
    // Confirms the refusal first. If unnamed files could still be made, the layer need not take
    // the other way and the checks below would show nothing.
    const int unnamed = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    expect(unnamed < 0 && errno == EOPNOTSUPP, "unnamed files are still made");
    writeFile(report, "old report");
    // Narrower than what a new file usually gets, so permissions that were not carried over would
    // be noticed.
    fs::permissions(report, fs::perms::owner_read | fs::perms::owner_write);
    {
      OpenedFile opened = files.openForReplacement(report.string());
      if (opened.status != FileStatus::Ok) return std::string("the replacement was not opened");
      expect(opened.file->write(allBytes()) == FileStatus::Ok, "the write failed");
      const std::vector<std::string> meanwhile = entries(dir);
      // The names are compared in sorted order, and a dot sorts before A, so the temporary file
      // comes first.
      expect(meanwhile.size() == 2 && meanwhile[0].rfind(".zan-", 0) == 0,
             "no temporary file beside the report");
      expect(readFile(report) == "old report", "the report changed before the end");
      expect(opened.file->finish() == FileStatus::Ok, "finishing failed");
    }
    expect(readFile(report) == allBytes(), "the report was not replaced");
    expect(fs::status(report).permissions() == (fs::perms::owner_read | fs::perms::owner_write),
           "the report's permissions changed");
    {
      OpenedFile abandoned = files.openForReplacement((dir / "B.ZAN").string());
      // Written but never finished: the end of this block must remove its temporary file, or the
      // listing below shows it.
      expect(abandoned.status == FileStatus::Ok && abandoned.file->write("new") == FileStatus::Ok,
             "a second replacement failed");
    }
    expect(entries(dir) == std::vector<std::string>{"A.ZAN"}, "something was left beside the report");
    return found;
  });
  if (!wrong) GTEST_SKIP() << "this system cannot be made to refuse unnamed files";
  EXPECT_EQ(*wrong, "");
}

TEST_F(PosixFileLayerTest, ASaveRemovesWhatKilledSavesLeftAndNothingElse) {
  // What a save killed before its rename leaves: a regular file under a name of the file layer's own.
  const std::vector<std::string> leftovers = {".zan-0123abcd.tmp", ".zan-00000000.tmp", ".zan-ffffffff.tmp"};
  // Names almost of that pattern, someone else's.
  const std::vector<std::string> lookalikes = {
      ".zan-0123ABCD.tmp",  ".zan-0123abc.tmp",  ".zan-0123abcde.tmp", ".zan-0123abcg.tmp",
      ".zan-0123abcd.tmp~", ".zan-0123abcd.TMP", "zan-0123abcd.tmp",   "..zan-0123abcd.tmp",
      ".zan-0123abcd.tm",   ".zan- 123abcd.tmp", ".zan-0123abcd",      "NORTHLAN.ZAN.tmp"};
  for (const std::string& name : leftovers) writeFile(dir / name, "left behind");
  // Each of these misses the pattern, eight lowercase hexadecimal digits between ".zan-" and
  // ".tmp", by one detail, such as a capital letter, seven or nine digits, a g or a space.
  for (const std::string& name : lookalikes) writeFile(dir / name, "someone's");
  // The pattern's, but no regular files: a directory, a FIFO, symbolic links to a file, to a
  // directory and to nothing.
  fs::create_directory(dir / ".zan-d1d1d1d1.tmp");
  ASSERT_EQ(::mkfifo((dir / ".zan-f1f0f1f0.tmp").c_str(), 0644), 0);
  writeFile(dir / "TARGET", "target");
  fs::create_directory(dir / "TARGET.DIR");
  // A link has to be judged by itself: following this one would find a regular file and make the
  // link look like a leftover.
  fs::create_symlink(dir / "TARGET", dir / ".zan-5e5e5e5e.tmp");
  fs::create_directory_symlink(dir / "TARGET.DIR", dir / ".zan-5d5d5d5d.tmp");
  fs::create_symlink(dir / "NOWHERE", dir / ".zan-50505050.tmp");
  // A running save's, which holds it locked.
  writeFile(dir / ".zan-10c6ed00.tmp", "a running save's");
  std::vector<std::string> kept = lookalikes;
  for (const char* name :
       {".zan-d1d1d1d1.tmp", ".zan-f1f0f1f0.tmp", "TARGET", "TARGET.DIR", ".zan-5e5e5e5e.tmp",
        ".zan-5d5d5d5d.tmp", ".zan-50505050.tmp", ".zan-10c6ed00.tmp", "A.ZAN"})
    kept.emplace_back(name);
  const int running = ::open((dir / ".zan-10c6ed00.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(running, 0);
  // flock ties the lock to this one opening of the file, so another opening conflicts with it even
  // inside the same process. The descriptor stays open until the save is over, since closing it
  // drops the lock.
  ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);

  const FileStatus status = save(dir / "A.ZAN", "report");
  ::close(running);
  ASSERT_EQ(status, FileStatus::Ok);
  EXPECT_EQ(readFile(dir / "A.ZAN"), "report");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(entries(dir), kept);
  EXPECT_EQ(readFile(dir / ".zan-10c6ed00.tmp"), "a running save's");
  EXPECT_EQ(readFile(dir / "TARGET"), "target");
  // symlink_status looks at the entry itself; status would follow a link to its target.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / ".zan-f1f0f1f0.tmp")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / ".zan-5e5e5e5e.tmp")));
}

TEST_F(PosixFileLayerTest, ALeftoverThatCannotBeRemovedChangesNothingAboutTheSave) {
  // prepare brings the leftover into a state in which it cannot be deleted. It returns an empty
  // string on success, otherwise the reason why this machine cannot do it.
  struct Case {
    const char* what;
    std::function<std::string(const fs::path& leftover)> prepare;
  };
  const std::vector<Case> cases = {
      {"it is immutable",
       [&](const fs::path& leftover) {
         return makeImmutable(leftover) ? std::string() : "this file system cannot make a file immutable";
       }},
      {"it is a mount point",
       [&](const fs::path& leftover) {
         writeFile(dir / "ELSEWHERE", "mounted");
         // A file can be bind-mounted over another file. As a mount point the leftover then cannot
         // be unlinked in the ordinary way.
         if (::mount((dir / "ELSEWHERE").c_str(), leftover.c_str(), nullptr, MS_BIND, nullptr) != 0)
           return "cannot bind-mount here: " + std::string(std::strerror(errno));
         mounts.push_back(leftover);
         return std::string();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path sub = dir / "SUB";
    // After a skipped case the directory is still there; create_directory accepts that, and the
    // files in it are written anew.
    fs::create_directory(sub);
    const fs::path leftover = sub / ".zan-0badf00d.tmp";
    writeFile(leftover, "left behind");
    if (const std::string cannot = c.prepare(leftover); !cannot.empty()) {
      // Printed by hand, because GTEST_SKIP would leave the test and with it the remaining cases.
      std::cout << "[ SKIPPED  ] " << c.what << ": " << cannot << "\n";
      continue;
    }
    writeFile(sub / "A.ZAN", "old report");
    EXPECT_EQ(save(sub / "A.ZAN", "new report"), FileStatus::Ok);
    EXPECT_EQ(readFile(sub / "A.ZAN"), "new report");
    EXPECT_EQ(entries(sub), (std::vector<std::string>{".zan-0badf00d.tmp", "A.ZAN"}));
    // The mount and the flag must go before remove_all, which would throw on an entry it cannot
    // delete. The lists are emptied so that TearDown does not undo the same things again.
    for (const auto& mount : mounts) ::umount2(mount.c_str(), MNT_DETACH);
    mounts.clear();
    for (const auto& path : immutables) setImmutable(path, false);
    immutables.clear();
    fs::remove_all(sub);
  }
}

TEST_F(PosixFileLayerTest, ANewFileNamedFromTheStartIsLockedAndOtherSavesLeaveIt) {
  const std::optional<std::string> wrong = withoutUnnamedFiles([&] {
    std::string found;
    const auto expect = [&](bool holds, const char* what) {
      if (!holds) found += std::string(what) + "; ";
    };
    OpenedFile running = files.openForReplacement((dir / "A.ZAN").string());
    if (running.status != FileStatus::Ok) return std::string("the replacement was not opened");
    expect(running.file->write("first") == FileStatus::Ok, "the write failed");
    const std::vector<std::string> named = entries(dir);
    // Returns at once, since front() below needs an entry.
    if (named.size() != 1) return std::string("no temporary file");
    // A second opening of the file, so the lock attempt competes with the running save's lock
    // although both are in one process. EWOULDBLOCK is flock's answer for a lock held elsewhere.
    const int probe = ::open((dir / named.front()).c_str(), O_RDONLY | O_CLOEXEC);
    expect(probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK, "it is not locked");
    ::close(probe);
    // This save goes into the same directory while the first is unfinished, so it comes across the
    // other's temporary file and must pass over it.
    expect(save(dir / "B.ZAN", "second") == FileStatus::Ok, "the second save failed");
    expect(entries(dir) == std::vector<std::string>{named.front(), "B.ZAN"}, "the running save's file went");
    expect(running.file->finish() == FileStatus::Ok, "finishing failed");
    expect(entries(dir) == std::vector<std::string>{"A.ZAN", "B.ZAN"},
           "something was left beside the reports");
    expect(readFile(dir / "A.ZAN") == "first", "the first report is wrong");
    return found;
  });
  if (!wrong) GTEST_SKIP() << "this system cannot be made to refuse unnamed files";
  EXPECT_EQ(*wrong, "");
}

TEST_F(PosixFileLayerTest, PermissionsAreOrdinaryForANewFileAndKeptForAReplacedOne) {
  // The umask belongs to the whole process and can only be read by setting it, so the old value is
  // kept and put back before the checks.
  const mode_t saved = ::umask(022);
  // An ordinary new file has mode 0666 less the umask: 022 gives 0644, and 027 below gives 0640.
  ASSERT_EQ(save(dir / "NEW.ZAN", "x"), FileStatus::Ok);
  ::umask(027);
  ASSERT_EQ(save(dir / "NEWER.ZAN", "x"), FileStatus::Ok);
  ::umask(022);
  writeFile(dir / "PRIVATE.ZAN", "secret");
  // Under umask 022 a new file would get 0644, so finding 0600 afterwards shows that the old mode
  // was carried over.
  fs::permissions(dir / "PRIVATE.ZAN", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(save(dir / "PRIVATE.ZAN", "still private"), FileStatus::Ok);
  ::umask(saved);
  const auto mode = [&](const char* name) {
    struct stat about {};
    ::stat((dir / name).c_str(), &about);
    // Drops the file type and keeps the permission bits with setuid, setgid and sticky.
    return about.st_mode & 07777;
  };
  EXPECT_EQ(mode("NEW.ZAN"), 0644u);
  EXPECT_EQ(mode("NEWER.ZAN"), 0640u);
  EXPECT_EQ(mode("PRIVATE.ZAN"), 0600u);
  EXPECT_EQ(readFile(dir / "PRIVATE.ZAN"), "still private");
}

TEST_F(PosixFileLayerTest, AFileThatMayNotBeWrittenIsRefusedAndKept) {
  const fs::path report = dir / "A.ZAN";
  writeFile(report, "old report");
  // The flag also stops root, for whom a missing write permission would be no obstacle.
  if (!makeImmutable(report)) GTEST_SKIP() << "this file system cannot make a file immutable here";
  // The refusal has to come from the opening, before any contents are handed over.
  EXPECT_EQ(files.openForReplacement(report.string()).status, FileStatus::AccessDenied);
  EXPECT_EQ(readFile(report), "old report");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"A.ZAN"});
}

TEST_F(PosixFileLayerTest, ADirectoryThatMayNotBeWrittenRefusesAndKeepsTheOldFile) {
  const fs::path report = dir / "A.ZAN";
  writeFile(report, "old report");
  // An immutable directory lets no entry be added, renamed or removed, so the report is protected
  // although its own file carries no flag.
  if (!makeImmutable(dir)) GTEST_SKIP() << "this file system cannot make a directory immutable here";
  EXPECT_EQ(save(report, "new"), FileStatus::AccessDenied);
  EXPECT_EQ(save(dir / "B.ZAN", "new"), FileStatus::AccessDenied);
  EXPECT_EQ(readFile(report), "old report");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"A.ZAN"});
}

TEST_F(PosixFileLayerTest, AnAppendOnlyDirectoryIsRefusedBeforeAnythingIsMade) {
  // It would take the new file but let it neither replace the report nor be removed again.
  const fs::path report = dir / "A.ZAN";
  writeFile(report, "old report");
  if (!testing::setInodeFlag(dir, FS_APPEND_FL, true))
    GTEST_SKIP() << "this file system cannot make a directory append-only here";
  // Noted only once the flag is set; unless TearDown clears it, the scratch directory could not be
  // emptied.
  appendOnly.push_back(dir);
  for (const fs::path& path : {report, dir / "B.ZAN"}) {
    SCOPED_TRACE(path.filename().string());
    // A new name must be refused at the opening just like the existing report.
    EXPECT_EQ(files.openForReplacement(path.string()).status, FileStatus::AccessDenied);
  }
  EXPECT_EQ(readFile(report), "old report");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"A.ZAN"});
}

TEST_F(PosixFileLayerTest, ADirectoryDeeperThanAnyPathCanNameIsSavedInAllTheSame) {
  const testing::DeepDirectory deep(dir);
  ASSERT_TRUE(deep.ready());
  ASSERT_GT(deep.path().size(), size_t{PATH_MAX});
  // The names are resolved against the current directory, so it must be told in full.
  EXPECT_EQ(files.currentDirectory(), deep.path());
  // Relative, because the process now stands in the deep directory and its full name is too long
  // for a single system call.
  writeFile("A.ZAN", "old report");
  fs::permissions("A.ZAN", fs::perms::owner_read | fs::perms::owner_write);
  // Here the layer gets the full name, longer than PATH_MAX, so it cannot simply pass it on to one
  // open call.
  EXPECT_EQ(save(deep.path() + "/A.ZAN", allBytes()), FileStatus::Ok);
  EXPECT_EQ(save(deep.path() + "/B.ZAN", "new"), FileStatus::Ok);
  EXPECT_EQ(readFile("A.ZAN"), allBytes());
  EXPECT_EQ(fs::status("A.ZAN").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readFile("B.ZAN"), "new");
  EXPECT_EQ(entries("."), (std::vector<std::string>{"A.ZAN", "B.ZAN"}));
}

TEST_F(PosixFileLayerTest, AReadOnlyFileSystemRefusesAndKeepsTheOldFile) {
  const fs::path readOnly = dir / "RO";
  fs::create_directory(readOnly);
  writeFile(readOnly / "A.ZAN", "old report");
  // Binding the directory onto itself makes it a mount of its own, which can become read-only
  // without touching the rest of the file system.
  if (::mount(readOnly.c_str(), readOnly.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
  }
  // Noted before the second mount call, so the bind is undone even when the test is skipped there.
  mounts.push_back(readOnly);
  // Linux ignores the read-only flag in the call that makes the bind, so it takes this separate
  // remount.
  if (::mount(nullptr, readOnly.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    GTEST_SKIP() << "cannot make the mount read-only here: " << std::strerror(errno);
  }
  EXPECT_EQ(save(readOnly / "A.ZAN", "new"), FileStatus::AccessDenied);
  EXPECT_EQ(save(readOnly / "B.ZAN", "new"), FileStatus::AccessDenied);
  EXPECT_EQ(readFile(readOnly / "A.ZAN"), "old report");
  EXPECT_EQ(entries(readOnly), std::vector<std::string>{"A.ZAN"});
}

TEST_F(PosixFileLayerTest, AMissingDirectoryIsPathNotFound) {
  writeFile(dir / "PLAIN", "not a directory");
  EXPECT_EQ(save(dir / "NOSUCH" / "A.ZAN", "x"), FileStatus::PathNotFound);
  // A plain file in the place of a directory must give the same answer as a directory that is
  // missing.
  EXPECT_EQ(save(dir / "PLAIN" / "A.ZAN", "x"), FileStatus::PathNotFound);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"PLAIN"});
}

TEST_F(PosixFileLayerTest, ADirectoryThatVanishesMidwayIsPathNotFound) {
  const fs::path sub = dir / "SUB";
  fs::create_directory(sub);
  OpenedFile opened = files.openForReplacement((sub / "A.ZAN").string());
  ASSERT_EQ(opened.status, FileStatus::Ok);
  ASSERT_EQ(opened.file->write("report"), FileStatus::Ok);
  // The opened file outlives its directory, so only finish can notice that there is no longer a
  // place to put the name.
  fs::remove_all(sub);
  EXPECT_EQ(opened.file->finish(), FileStatus::PathNotFound);
  EXPECT_TRUE(entries(dir).empty());
}

TEST_F(PosixFileLayerTest, AFullDiskIsDiskFullAndKeepsTheOldFile) {
  const fs::path report = dir / "A.ZAN";
  writeFile(report, "old report");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write fail with EFBIG, which counts as a full disk.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Below the 850 bytes to be saved, so the write fails partway. Only the soft limit is lowered,
  // so it can be raised again without privileges.
  small.rlim_cur = 600;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit covers every file this process writes, so it is lifted right after the save, before
  // any check.
  const FileStatus status = save(report, std::string(850, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(status, FileStatus::DiskFull);
  EXPECT_EQ(readFile(report), "old report");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"A.ZAN"});
}

TEST_F(PosixFileLayerTest, AFullFileSystemIsDiskFullAndKeepsTheOldFile) {
  const fs::path small = dir / "SMALL";
  fs::create_directory(small);
  // The file system holds 16 KiB in all, against the 64 KiB saved below, so here the shortage is
  // real and not a limit of the process.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  }
  mounts.push_back(small);
  writeFile(small / "A.ZAN", "old report");
  EXPECT_EQ(save(small / "A.ZAN", std::string(64 * 1024, 'n')), FileStatus::DiskFull);
  EXPECT_EQ(readFile(small / "A.ZAN"), "old report");
  EXPECT_EQ(entries(small), std::vector<std::string>{"A.ZAN"});
}

TEST_F(PosixFileLayerTest, NoFurtherFileIsTooManyFiles) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit few = saved;
  // A low limit lets the loop below use up the descriptors after a few steps.
  few.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  const std::string path = (dir / "A.ZAN").string();
  std::vector<int> taken;
  // Room for the highest possible number of descriptors, so the vector need not grow while they
  // run out.
  taken.reserve(static_cast<size_t>(few.rlim_cur));
  // Only the opening itself runs without descriptors to spare (the sanitizers' checks need some).
  for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) taken.push_back(fd);
  const FileStatus status = openReplacementFile(path).status;
  // Given back before the checks, because listing the directory needs a descriptor itself.
  for (const int fd : taken) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(status, FileStatus::TooManyFiles);
  EXPECT_TRUE(entries(dir).empty());
}

TEST_F(PosixFileLayerTest, WhatIsNoRegularFileIsNotReplaced) {
  fs::create_directory(dir / "DIR.ZAN");
  EXPECT_EQ(save(dir / "DIR.ZAN", "x"), FileStatus::AccessDenied);
  EXPECT_EQ(save(dir, "x"), FileStatus::AccessDenied);
  EXPECT_EQ(save("/", "x"), FileStatus::AccessDenied);
  ASSERT_EQ(::mkfifo((dir / "FIFO.ZAN").c_str(), 0644), 0);
  // Opening a FIFO for writing normally waits for a reader, so its type has to be found out
  // without doing that.
  EXPECT_EQ(save(dir / "FIFO.ZAN", "x"), FileStatus::AccessDenied);
  // Linux file systems commonly allow 255 bytes for one name; 300 is refused as a bad name, not as
  // a missing path.
  EXPECT_EQ(save(dir / std::string(300, 'N'), "x"), FileStatus::BadName);
  // Names must be absolute; a relative one is refused without being looked up in the current
  // directory.
  EXPECT_EQ(save("relative/A.ZAN", "x"), FileStatus::BadName);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"DIR.ZAN", "FIFO.ZAN"}));
}

TEST_F(PosixFileLayerTest, ASymbolicLinkIsReplacedItselfAndItsTargetIsLeftAlone) {
  writeFile(dir / "TARGET", "target");
  fs::create_symlink(dir / "TARGET", dir / "LINK.ZAN");
  // Were the link followed, the report would end up in TARGET.
  ASSERT_EQ(save(dir / "LINK.ZAN", "report"), FileStatus::Ok);
  EXPECT_EQ(readFile(dir / "TARGET"), "target");
  EXPECT_FALSE(fs::is_symlink(dir / "LINK.ZAN"));
  EXPECT_EQ(readFile(dir / "LINK.ZAN"), "report");
}

TEST_F(PosixFileLayerTest, TheCurrentDirectoryIsTheProcesssOwn) {
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const auto current = files.currentDirectory();
  // The current directory belongs to the whole process, so it is restored before an assertion can
  // leave the test.
  fs::current_path(before);
  ASSERT_TRUE(current.has_value());
  // The system reports the directory with links resolved, while the scratch path may lead through
  // one, hence canonical.
  EXPECT_EQ(fs::path(*current), fs::canonical(dir));
}

TEST_F(PosixFileLayerTest, APrinterPathCollectsTheBytesAppended) {
  const fs::path paper = dir / "paper";
  writeFile(paper, "earlier\r\n");
  PosixFileLayer printerFiles{paper.string()};
  // The second round shows that each opening adds to the end and does not start the file again.
  for (int copy = 0; copy < 2; ++copy) {
    OpenedFile printer = printerFiles.openPrinter();
    ASSERT_EQ(printer.status, FileStatus::Ok);
    ASSERT_EQ(printer.file->write(allBytes()), FileStatus::Ok);
    // Unlike a replacement, a printer file shows the bytes as soon as write returns, before
    // finish.
    EXPECT_EQ(readFile(paper), "earlier\r\n" + allBytes() + (copy == 1 ? allBytes() : ""));  // at once
    ASSERT_EQ(printer.file->finish(), FileStatus::Ok);
  }
  EXPECT_EQ(readFile(paper), "earlier\r\n" + allBytes() + allBytes());
}

TEST_F(PosixFileLayerTest, ANewPrinterFileIsMadeButNoDevice) {
  // The file layer is a temporary and is gone after this statement, so the opened printer must not
  // depend on it.
  OpenedFile printer = PosixFileLayer{(dir / "new paper").string()}.openPrinter();
  ASSERT_EQ(printer.status, FileStatus::Ok);
  ASSERT_EQ(printer.file->write("page"), FileStatus::Ok);
  ASSERT_EQ(printer.file->finish(), FileStatus::Ok);
  EXPECT_EQ(readFile(dir / "new paper"), "page");
  // A missing name under /dev stands for a device that is not there. Creating it would leave a
  // plain file among the devices and appear to print.
  EXPECT_EQ(PosixFileLayer{"/dev/zan-no-such-printer"}.openPrinter().status, FileStatus::DeviceUnavailable);
  EXPECT_FALSE(fs::exists("/dev/zan-no-such-printer"));
}

TEST_F(PosixFileLayerTest, APrinterThatIsNotThereIsUnavailable) {
  EXPECT_EQ(PosixFileLayer{(dir / "nosuch" / "paper").string()}.openPrinter().status,
            FileStatus::DeviceUnavailable);
  EXPECT_EQ(PosixFileLayer{dir.string()}.openPrinter().status, FileStatus::DeviceUnavailable);
  EXPECT_EQ(PosixFileLayer{""}.openPrinter().status, FileStatus::DeviceUnavailable);
  // Nothing but blanks after the bar is no command, so this is refused at the opening instead of
  // starting an empty one.
  EXPECT_EQ(PosixFileLayer{"|  "}.openPrinter().status, FileStatus::DeviceUnavailable);
  EXPECT_TRUE(entries(dir).empty());
}

TEST_F(PosixFileLayerTest, APrinterCommandGetsTheBytesOnItsInput) {
  const fs::path paper = dir / "piped";
  // What follows the bar is a shell command line, so redirection works, and the quotes keep the
  // path in one piece.
  PosixFileLayer printerFiles{"|cat > '" + paper.string() + "'"};
  OpenedFile printer = printerFiles.openPrinter();
  ASSERT_EQ(printer.status, FileStatus::Ok);
  ASSERT_EQ(printer.file->write(allBytes()), FileStatus::Ok);
  // More than a pipe usually holds, so the write has to go on while the command drains its input.
  ASSERT_EQ(printer.file->write(std::string(200000, 'p')), FileStatus::Ok);
  ASSERT_EQ(printer.file->finish(), FileStatus::Ok);
  // Complete only if finish has waited for the command to end; otherwise cat could still be
  // writing.
  EXPECT_EQ(readFile(paper), allBytes() + std::string(200000, 'p'));
}

TEST_F(PosixFileLayerTest, PrinterCommandVerdicts) {
  // The first failure, from the write or else from finishing; a command that is gone before the
  // write finds it may answer at either, so only the first one counts.
  struct Case {
    std::string command;
    size_t bytes;
    FileStatus firstFailure;
  };
  // A command the shell cannot find, for which it exits with 127, must read as an unavailable
  // device. Other failures, exit 3 or death by signal 9, are faults.
  const std::vector<Case> cases = {
      {"|zan-no-such-printer-command", 10, FileStatus::DeviceUnavailable},
      {"|zan-no-such-printer-command", 1 << 20, FileStatus::DeviceUnavailable},
      {"|cat > /dev/null; exit 3", 10, FileStatus::DeviceFault},
      {"|cat > /dev/null; kill -9 $$", 10, FileStatus::DeviceFault},
      // Too much for the pipe: the write finds nobody reading, a fault even after exit status 0.
      {"|head -c 1 > /dev/null", 1 << 20, FileStatus::DeviceFault},
      {"|head -c 1 > /dev/null; exit 4", 1 << 20, FileStatus::DeviceFault},
      {"|cat > /dev/null", 1 << 20, FileStatus::Ok},
  };
  // The signal mask as it was, for comparison after all the failed writes.
  sigset_t before;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &before);
  for (const auto& c : cases) {
    PosixFileLayer printerFiles{c.command};
    OpenedFile printer = printerFiles.openPrinter();
    // Opening succeeds even for the unknown command; its failure only shows at the write or at
    // finish.
    ASSERT_EQ(printer.status, FileStatus::Ok) << c.command;
    FileStatus first = printer.file->write(std::string(c.bytes, 'x'));
    const bool writeFailed = first != FileStatus::Ok;
    const FileStatus finished = printer.file->finish();
    // finish counts only when the write succeeded, since a failed write has already given the
    // verdict.
    if (!writeFailed) first = finished;
    EXPECT_EQ(first, c.firstFailure) << c.command;
    if (writeFailed) {
      EXPECT_NE(finished, FileStatus::Ok) << c.command << ": a failed printer takes no more";
    }
  }
  // Still alive, so SIGPIPE did not end the program; and it is neither pending nor left blocked.
  sigset_t after;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGPIPE), sigismember(&before, SIGPIPE));
  sigset_t pending;
  ::sigpending(&pending);
  // A SIGPIPE that was blocked during a write and left pending would strike later, when something
  // unblocks it.
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST_F(PosixFileLayerTest, ATerminalPrinterIsRawWhileOpen) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  // grantpt and unlockpt have to run before the other side of the pseudo-terminal can be opened.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slavePath = ::ptsname(master);
  // The settings belong to the terminal and not to a descriptor, so this second opening sees what
  // the printer changes. It also keeps that side open after the printer has closed its own.
  const int watcher = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(watcher, 0);
  termios cooked{};
  ASSERT_EQ(::tcgetattr(watcher, &cooked), 0);
  // Output processing must be on at first, or finding it off later would prove nothing.
  ASSERT_NE(cooked.c_oflag & OPOST, 0u);

  PosixFileLayer printerFiles{slavePath};
  OpenedFile printer = printerFiles.openPrinter();
  ASSERT_EQ(printer.status, FileStatus::Ok);
  termios whileOpen{};
  ASSERT_EQ(::tcgetattr(watcher, &whileOpen), 0);
  EXPECT_EQ(whileOpen.c_oflag & OPOST, 0u);
  ASSERT_EQ(printer.file->write("A\nB\x1A"), FileStatus::Ok);
  char received[16] = {};
  const ssize_t got = ::read(master, received, sizeof received);
  // A failed read returns -1, which would turn into a huge length when cast; max makes it an empty
  // string.
  EXPECT_EQ(std::string(received, static_cast<size_t>(std::max<ssize_t>(got, 0))),
            "A\nB\x1A");  // no \r added
  ASSERT_EQ(printer.file->finish(), FileStatus::Ok);
  termios afterwards{};
  ASSERT_EQ(::tcgetattr(watcher, &afterwards), 0);
  // finish has to put back the settings found at the opening, so the terminal is usable again.
  EXPECT_EQ(afterwards.c_oflag, cooked.c_oflag);
  EXPECT_EQ(afterwards.c_lflag, cooked.c_lflag);
  ::close(watcher);
  ::close(master);
}

TEST(PrinterDestination, TheSettingNamesAPathACommandOrNothing) {
  using Kind = PrinterDestination::Kind;
  struct Case {
    // Optional, because an unset variable and an empty one differ: the first means the spooler
    // command lp, the second no printer at all.
    std::optional<std::string_view> setting;
    Kind kind;
    std::string target;
  };
  // A leading bar makes the rest a command; other text is taken as a path, whether it names a
  // device or a plain file.
  const std::vector<Case> cases = {
      {std::nullopt, Kind::Spooler, "lp"},
      {"|lp -o raw", Kind::Command, "lp -o raw"},
      {"|cat > out.txt", Kind::Command, "cat > out.txt"},
      {"/dev/usb/lp0", Kind::Path, "/dev/usb/lp0"},
      {"paper.txt", Kind::Path, "paper.txt"},
      {"", Kind::None, ""},
      {"|", Kind::None, ""},
      {"| \t ", Kind::None, ""},
  };
  for (const auto& c : cases) {
    const PrinterDestination destination = printerDestination(c.setting);
    EXPECT_EQ(destination.kind, c.kind) << c.setting.value_or("(unset)");
    EXPECT_EQ(destination.target, c.target) << c.setting.value_or("(unset)");
  }
}

TEST(PosixFileLayer, ThePrinterComesFromZanPrinter) {
  const ScratchDirectory scratch("zan-paper");
  ASSERT_FALSE(scratch.path().empty()) << "no scratch directory";
  const std::string paper = (scratch.path() / "paper").string();
  writeFile(paper, "");
  const char* saved = std::getenv("ZAN_PRINTER");
  // Copied, because the setenv below may invalidate the pointer that getenv returned.
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("ZAN_PRINTER", paper.c_str(), 1);
  PosixFileLayer files = PosixFileLayer::fromEnvironment();
  // The variable is put back before anything is printed, so the page reaches the file only if the
  // layer kept the value it read.
  previous ? ::setenv("ZAN_PRINTER", previous->c_str(), 1) : ::unsetenv("ZAN_PRINTER");
  OpenedFile printer = files.openPrinter();
  ASSERT_EQ(printer.status, FileStatus::Ok);
  ASSERT_EQ(printer.file->write("page"), FileStatus::Ok);
  ASSERT_EQ(printer.file->finish(), FileStatus::Ok);
  EXPECT_EQ(readFile(paper), "page");
}

TEST(ErrnoStatus, SystemErrorsMapToTheirOutcomes) {
  // Several errors share an outcome. EFBIG counts as a full disk, which the test with the file
  // size limit relies on, and ENOTDIR is treated like ENOENT.
  const std::vector<std::pair<int, FileStatus>> disk = {
      {EACCES, FileStatus::AccessDenied},     {EPERM, FileStatus::AccessDenied},
      {EROFS, FileStatus::AccessDenied},      {EISDIR, FileStatus::AccessDenied},
      {ENOENT, FileStatus::PathNotFound},     {ENOTDIR, FileStatus::PathNotFound},
      {ELOOP, FileStatus::PathNotFound},      {ENAMETOOLONG, FileStatus::BadName},
      {ENOSPC, FileStatus::DiskFull},         {EDQUOT, FileStatus::DiskFull},
      {EFBIG, FileStatus::DiskFull},          {EMFILE, FileStatus::TooManyFiles},
      {ENFILE, FileStatus::TooManyFiles},     {EIO, FileStatus::DeviceIoError},
      {ETXTBSY, FileStatus::Locked},          {EBUSY, FileStatus::Locked},
      {EAGAIN, FileStatus::Locked},           {ENOMEM, FileStatus::OutOfMemory},
      {ENOMEDIUM, FileStatus::DiskNotReady},  {EMEDIUMTYPE, FileStatus::DiskMediaError},
      {ETIMEDOUT, FileStatus::DeviceTimeout}, {ENXIO, FileStatus::DeviceUnavailable},
      {EXDEV, FileStatus::AccessDenied},
  };
  for (const auto& [error, status] : disk) EXPECT_EQ(diskStatus(error), status) << std::strerror(error);
  // The same errors read differently for a printer: ENOENT and EACCES both mean that it is
  // unavailable, while a shortage of descriptors or memory keeps its own status.
  EXPECT_EQ(printerOpenStatus(ENOENT), FileStatus::DeviceUnavailable);
  EXPECT_EQ(printerOpenStatus(EACCES), FileStatus::DeviceUnavailable);
  EXPECT_EQ(printerOpenStatus(EMFILE), FileStatus::TooManyFiles);
  EXPECT_EQ(printerOpenStatus(ENOMEM), FileStatus::OutOfMemory);
  // The flag changes the meaning of ENOSPC: out of paper when it is true, a full disk when it is
  // false, as for a printer path that is a plain file.
  EXPECT_EQ(printerWriteStatus(ENOSPC, true), FileStatus::OutOfPaper);
  EXPECT_EQ(printerWriteStatus(ENOSPC, false), FileStatus::DiskFull);
  EXPECT_EQ(printerWriteStatus(EIO, true), FileStatus::DeviceIoError);
  EXPECT_EQ(printerWriteStatus(ETIMEDOUT, true), FileStatus::DeviceTimeout);
  EXPECT_EQ(printerWriteStatus(EBADF, true), FileStatus::DeviceIoError);
}

}  // namespace
}  // namespace zan::platform::posix
