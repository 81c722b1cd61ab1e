// The tests' scratch directories: made in the test framework's temporary directory, and removed with
// whatever a test left in them, however it was locked, without reaching outside.
#include "tests/support/scratch_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zan::testing {
namespace {

namespace fs = std::filesystem;

// Ownership passes from `first` to `moved` to `owner`, so the inner block's end destroys two
// objects that hold nothing, and the directory goes only when `owner` is overwritten.
TEST(ScratchDirectoryTest, IsMadeInTheTemporaryDirectoryAndGoesWithItsLastOwner) {
  ScratchDirectory owner;
  EXPECT_TRUE(owner.path().empty());
  fs::path made;
  {
    ScratchDirectory first("zan-scratch");
    made = first.path();
    ASSERT_FALSE(made.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(made.string().rfind(::testing::TempDir(), 0), 0u) << made;
    EXPECT_EQ(made.filename().string().rfind("zan-scratch-", 0), 0u) << made;
    EXPECT_TRUE(fs::is_directory(made));
    writeFile(made / "file", "bytes");
    ScratchDirectory moved(std::move(first));
    // The move leaves an empty path behind, and an empty path is what makes the destructor return
    // without removing anything.
    EXPECT_TRUE(first.path().empty());
    owner = std::move(moved);
  }
  // Those it was moved from went without removing it.
  EXPECT_EQ(owner.path(), made);
  EXPECT_EQ(readFile(made / "file"), "bytes");
  // Move assignment releases the held directory before taking the new, empty path, so the removal
  // happens here. An expectation that failed earlier in this test would keep the directory and
  // fail the next check too.
  owner = ScratchDirectory();
  EXPECT_FALSE(fs::exists(made));
}

// A directory of `levels` levels below the directory open as `fd`, made through descriptors, deeper
// than a path may reach.
void makeChainAt(int fd, int levels) {
  const std::string level(200, 'd');
  // The loop closes `current` at each step; starting from a duplicate leaves the caller's
  // descriptor open.
  int current = ::dup(fd);
  for (int i = 0; i < levels && current >= 0; ++i) {
    ASSERT_EQ(::mkdirat(current, level.c_str(), 0755), 0) << std::strerror(errno);
    const int next = ::openat(current, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(current);
    // A failed open stores a negative value here, which ends the loop and is reported by the
    // assertion after it.
    current = next;
  }
  ASSERT_GE(current, 0);
  const int file = ::openat(current, "at-the-bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  EXPECT_GE(file, 0);
  if (file >= 0) ::close(file);
  ::close(current);
}

TEST(ScratchDirectoryTest, GoesWithEverythingATestLockedInsideButNothingOutside) {
  // Declared outside the block so that it outlives the locked tree, whose links point into it.
  const ScratchDirectory outside("zan-outside");
  ASSERT_FALSE(outside.path().empty());
  writeFile(outside.path() / "kept", "kept");
  fs::path tree;
  {
    const ScratchDirectory scratch("zan-locked");
    tree = scratch.path();
    ASSERT_FALSE(tree.empty());
    fs::create_directories(tree / "closed" / "unsearchable");
    writeFile(tree / "closed" / "unsearchable" / "file", "x");
    writeFile(tree / "read-only", "x");
    ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0600), 0);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (tree / "socket").string();
    // Strictly less, because the copy below also takes the terminating zero byte.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(socket);
    // Removal unlinks the links themselves; following either one would reach `kept`, which the
    // last two checks would notice.
    fs::create_symlink(outside.path() / "kept", tree / "link-to-a-file");
    fs::create_directory_symlink(outside.path(), tree / "link-to-a-directory");
    const int top = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    // 25 levels of 200 characters and a slash each add 5,025 bytes, more than the 4,096 of
    // PATH_MAX.
    makeChainAt(top, 25);
    ::close(top);
    // The flags hold even for root; where the file system or the user cannot set them, the rest
    // still stands.
    writeFile(tree / "immutable", "x");
    // The flags are set before the modes are tightened, since setting one means opening the file
    // for reading first.
    setImmutable(tree / "immutable", true);
    setInodeFlag(tree / "closed", FS_APPEND_FL, true);
    ::chmod((tree / "read-only").c_str(), 0444);
    ::chmod((tree / "closed" / "unsearchable").c_str(), 0);
    ::chmod((tree / "closed").c_str(), 0500);
    ::chmod(tree.c_str(), 0500);
  }
  // The status is taken without following links.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_EQ(entries(outside.path()), std::vector<std::string>{"kept"});
  EXPECT_EQ(readFile(outside.path() / "kept"), "kept");
}

TEST(ScratchDirectoryTest, LeavesAFileSystemMountedInsideAlone) {
  const ScratchDirectory scratch("zan-mounted");
  ASSERT_FALSE(scratch.path().empty());
  const fs::path mounted = scratch.path() / "mounted";
  fs::create_directory(mounted);
  if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs (root can): " << std::strerror(errno);
  }
  writeFile(mounted / "file", "on the mount");
  writeFile(scratch.path() / "beside", "x");
  // The mount has another device number, so it is not emptied, and a mount point cannot be removed
  // as a directory; its parent therefore stays, while `beside` still goes.
  EXPECT_FALSE(removeDirectoryTree(scratch.path()));
  EXPECT_EQ(readFile(mounted / "file"), "on the mount");
  EXPECT_FALSE(fs::exists(scratch.path() / "beside"));
  // Once detached, the mount point is an ordinary empty directory again, so the second removal can
  // succeed.
  EXPECT_EQ(::umount2(mounted.c_str(), MNT_DETACH), 0);
  // The destructor later tries the same path again; the missing directory gives ENOENT, which
  // counts as removed.
  EXPECT_TRUE(removeDirectoryTree(scratch.path()));
  EXPECT_FALSE(fs::exists(scratch.path()));
}

}  // namespace
}  // namespace zan::testing
