// Files for tests on the real file system: a scratch directory of each test's own, whole-file reads
// and writes, directory listings, the inode flags that even root must respect, and directories nested
// deeper than a path can reach.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zan::testing {

/// The bytes of a file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/// Makes `path` hold exactly `bytes`.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// The names in a directory, sorted.
inline std::vector<std::string> entries(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// Sets or clears the inode flags `flags` chattr shows (FS_IMMUTABLE_FL, FS_APPEND_FL) of `name` in
/// the directory open as `directory` (AT_FDCWD for the current one); false where the file system or
/// the user cannot.
inline bool setInodeFlagsAt(int directory, const char* name, int flags, bool set) {
  const int fd = ::openat(directory, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int current = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
  if (done) {
    current = set ? (current | flags) : (current & ~flags);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
  }
  ::close(fd);
  return done;
}

/// Sets or clears one of the inode flags chattr shows (FS_IMMUTABLE_FL, FS_APPEND_FL); false where
/// the file system or the user cannot.
inline bool setInodeFlag(const std::filesystem::path& path, int flag, bool set) {
  return setInodeFlagsAt(AT_FDCWD, path.c_str(), flag, set);
}

/// Sets or clears the immutable attribute; false where the file system or the user cannot.
inline bool setImmutable(const std::filesystem::path& path, bool immutable) {
  return setInodeFlag(path, FS_IMMUTABLE_FL, immutable);
}

namespace detail {

// Clears the immutable and append-only flags of `name` in the directory `parent`, which forbid its
// removal and, on a directory, the removal of what it holds.
inline void clearKeepingFlagsAt(int parent, const char* name) {
  setInodeFlagsAt(parent, name, FS_IMMUTABLE_FL | FS_APPEND_FL, false);
}

// Makes the directory `name` in `parent` one its owner may list, enter and change.
inline void openUpDirectoryAt(int parent, const char* name) {
  clearKeepingFlagsAt(parent, name);
  ::fchmodat(parent, name, S_IRWXU, 0);
}

// Removes what the directory open as `fd` holds, through descriptors rather than paths, so that
// depth is no limit. A directory of another file system (a mount) is left alone.
inline void emptyDirectoryAt(int fd, dev_t device) {
  std::vector<std::string> names;
  const int listing = ::dup(fd);
  if (DIR* directory = listing >= 0 ? ::fdopendir(listing) : nullptr) {
    while (const dirent* entry = ::readdir(directory)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(directory);
  } else if (listing >= 0) {
    ::close(listing);
  }
  for (const std::string& name : names) {
    if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
    if (errno == EPERM) {
      clearKeepingFlagsAt(fd, name.c_str());
      if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
    }
    if (errno != EISDIR) continue;
    openUpDirectoryAt(fd, name.c_str());
    const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) continue;
    struct stat status {};
    if (::fstat(inner, &status) == 0 && status.st_dev == device) emptyDirectoryAt(inner, device);
    ::close(inner);
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace detail

/// Removes the directory `path` with everything in it, whatever the permissions and inode flags a
/// test gave them; true when it is gone. Nothing on another file system mounted inside is touched.
inline bool removeDirectoryTree(const std::filesystem::path& path) {
  const std::filesystem::path target = path.has_filename() ? path : path.parent_path();
  const std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
  const int above = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (above < 0) return false;
  const std::string name = target.filename().string();
  detail::openUpDirectoryAt(above, name.c_str());
  const int fd = ::openat(above, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat status {};
  if (fd >= 0 && ::fstat(fd, &status) == 0) detail::emptyDirectoryAt(fd, status.st_dev);
  if (fd >= 0) ::close(fd);
  const bool removed = ::unlinkat(above, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
  ::close(above);
  return removed;
}

/// A new empty directory "<stem>-XXXXXX" in the test framework's temporary directory (TEST_TMPDIR,
/// TMPDIR or /tmp), for the files of one test. When its owner goes it is removed with all it holds,
/// unless the test has failed by then: it is kept to be looked at, and standard error names it.
/// Whatever writes into it (a child process, a server) must be gone before it is.
class ScratchDirectory {
 public:
  /// Owns no directory: `path()` is empty.
  ScratchDirectory() = default;
  /// Makes the directory; `path()` is empty when it could not be made.
  explicit ScratchDirectory(std::string_view stem) {
    std::string pattern = ::testing::TempDir();
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern.append(stem).append("-XXXXXX");
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() { release(); }
  ScratchDirectory(ScratchDirectory&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  ScratchDirectory& operator=(ScratchDirectory&& other) noexcept {
    if (this != &other) {
      release();
      path_ = std::exchange(other.path_, {});
    }
    return *this;
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  /// The directory's absolute path; empty when there is none.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  void release() {
    if (path_.empty()) return;
    if (::testing::Test::HasFailure()) {
      std::cerr << "The test failed; its files are kept in " << path_.string() << "\n";
    } else if (!removeDirectoryTree(path_)) {
      std::cerr << "Could not remove the scratch directory " << path_.string() << "\n";
    }
    path_.clear();
  }

  std::filesystem::path path_;
};

/// Whether users other than the owner may pass through every directory above `path`, as a program
/// run as another user must to reach it. A TMPDIR made by `mktemp -d` is closed to them.
inline bool othersCanReach(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path above = std::filesystem::canonical(path, error).parent_path();
  if (error) return false;
  for (;; above = above.parent_path()) {
    struct stat status {};
    if (::stat(above.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    if (above == above.root_path()) return true;
  }
}

/// A chain of directories below `base` whose path is longer than one path may be (PATH_MAX), made a
/// step at a time with mkdir and chdir, the only way there, and removed with all the test left in it.
/// While it lives it is the process's current directory; afterwards the process is back where it was.
class DeepDirectory {
 public:
  explicit DeepDirectory(const std::filesystem::path& base)
      : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        path_(std::filesystem::absolute(base)),
        top_(std::filesystem::absolute(base) / level_) {
    if (previous_ < 0 || ::chdir(base.c_str()) != 0) return;
    while (path_.size() <= PATH_MAX) {
      if (::mkdir(level_.c_str(), 0755) != 0 || ::chdir(level_.c_str()) != 0) return;
      ++levels_;
      path_ += "/" + level_;
    }
    ready_ = true;
  }
  ~DeepDirectory() {
    if (previous_ >= 0) {
      [[maybe_unused]] const int back = ::fchdir(previous_);
      ::close(previous_);
    }
    if (levels_ > 0) removeDirectoryTree(top_);
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  /// True when the chain was made and the process works in its deepest directory.
  [[nodiscard]] bool ready() const { return ready_; }
  /// The deepest directory's absolute path.
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  // Each level's name: long, so that a score of levels is enough.
  const std::string level_ = std::string(200, 'd');
  int previous_ = -1;
  std::string path_;
  std::filesystem::path top_;  // the first level
  int levels_ = 0;
  bool ready_ = false;
};

}  // namespace zan::testing
