// Files for tests on the real file system: whole-file reads and writes, directory listings, the
// inode flags that even root must respect, and directories nested deeper than a path can reach.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

/// Sets or clears one of the inode flags chattr shows (FS_IMMUTABLE_FL, FS_APPEND_FL); false where
/// the file system or the user cannot.
inline bool setInodeFlag(const std::filesystem::path& path, int flag, bool set) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = set ? (flags | flag) : (flags & ~flag);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

/// Sets or clears the immutable attribute; false where the file system or the user cannot.
inline bool setImmutable(const std::filesystem::path& path, bool immutable) {
  return setInodeFlag(path, FS_IMMUTABLE_FL, immutable);
}

/// A chain of directories below `base` whose path is longer than one path may be (PATH_MAX), made
/// and removed a step at a time with mkdir and chdir, the only way there. While it lives it is the
/// process's current directory; afterwards the process is back where it was.
class DeepDirectory {
 public:
  explicit DeepDirectory(const std::filesystem::path& base)
      : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), path_(std::filesystem::absolute(base)) {
    if (previous_ < 0 || ::chdir(base.c_str()) != 0) return;
    while (path_.size() <= PATH_MAX) {
      if (::mkdir(level_.c_str(), 0755) != 0 || ::chdir(level_.c_str()) != 0) return;
      ++levels_;
      path_ += "/" + level_;
    }
    ready_ = true;
  }
  ~DeepDirectory() {
    // What the test left in the deepest directory first, then each level on the way up.
    if (levels_ > 0) {
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(".", ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
      }
    }
    for (; levels_ > 0; --levels_) {
      if (::chdir("..") != 0 || ::rmdir(level_.c_str()) != 0) break;
    }
    if (previous_ >= 0) {
      [[maybe_unused]] const int back = ::fchdir(previous_);
      ::close(previous_);
    }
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
  int levels_ = 0;
  bool ready_ = false;
};

}  // namespace zan::testing
