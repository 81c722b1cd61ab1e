// A disk file replaced through a temporary file and a rename.
#include "platform/posix/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/posix/errno_status.h"
#include "platform/posix/owned_fd.h"

namespace zan::platform {

namespace {

constexpr int kTemporaryAttempts = 100;
constexpr mode_t kOrdinaryMode = 0666;

class ReplacementFile final : public OutputFile {
 public:
  ReplacementFile(OwnedFd directory, OwnedFd file, std::string temporaryName, std::string targetName)
      : directory_(std::move(directory)),
        file_(std::move(file)),
        temporaryName_(std::move(temporaryName)),
        targetName_(std::move(targetName)) {}
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() override { abandon(); }

  FileStatus write(std::string_view bytes) override {
    if (!file_) return FileStatus::DeviceIoError;
    while (!bytes.empty()) {
      const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return fail(errno);
      if (written == 0) return fail(ENOSPC);
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return FileStatus::Ok;
  }

  FileStatus finish() override {
    if (!file_) return FileStatus::DeviceIoError;
    // EINVAL: the file system keeps nothing it could sync.
    if (::fsync(file_.get()) != 0 && errno != EINVAL) return fail(errno);
    if (const int error = file_.close(); error != 0) return fail(error);
    if (::renameat(directory_.get(), temporaryName_.c_str(), directory_.get(), targetName_.c_str()) != 0) {
      return fail(errno);
    }
    temporaryName_.clear();
    // The new file is in place whatever this says; it only makes the rename itself durable.
    ::fsync(directory_.get());
    return FileStatus::Ok;
  }

 private:
  FileStatus fail(int error) {
    abandon();
    return diskStatus(error);
  }

  void abandon() {
    file_.reset();
    if (!temporaryName_.empty()) ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
    temporaryName_.clear();
  }

  OwnedFd directory_;
  OwnedFd file_;
  std::string temporaryName_;
  std::string targetName_;
};

std::string temporaryName(std::mt19937& random) {
  char name[24];
  std::snprintf(name, sizeof name, ".zan-%08x.tmp", static_cast<unsigned>(random()));
  return name;
}

OwnedFd openDirectory(const std::string& path) {
  OwnedFd directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A directory that may be written but not listed still takes the file; it just cannot be synced.
  if (!directory && errno == EACCES) directory.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return directory;
}

// Makes the new file look like the one it replaces: its permission bits and, where allowed, owner.
void takeOverAttributes(int fd, const struct stat& old) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
  }
  ::fchmod(fd, old.st_mode & 0777);
}

}  // namespace

OpenedFile openReplacementFile(const std::string& path) {
  const auto slash = path.rfind('/');
  if (path.empty() || path.front() != '/' || slash == std::string::npos)
    return {nullptr, FileStatus::BadName};
  const std::string name = path.substr(slash + 1);
  if (name.empty()) return {nullptr, FileStatus::AccessDenied};
  const std::string directoryPath = slash == 0 ? std::string("/") : path.substr(0, slash);

  OwnedFd directory = openDirectory(directoryPath);
  if (!directory) return {nullptr, diskStatus(errno)};

  struct stat old {};
  const bool exists = ::fstatat(directory.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return {nullptr, diskStatus(errno)};
  const bool replacesRegularFile = exists && S_ISREG(old.st_mode);
  if (exists && !replacesRegularFile && !S_ISLNK(old.st_mode)) return {nullptr, FileStatus::AccessDenied};
  if (replacesRegularFile) {
    // Opening for writing without truncating changes nothing, and tells whether we may write it.
    const OwnedFd probe(
        ::openat(directory.get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!probe) return {nullptr, diskStatus(errno)};
  }

  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::string temporary = temporaryName(random);
    OwnedFd file(::openat(directory.get(), temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kOrdinaryMode));
    if (!file && errno == EEXIST) continue;
    if (!file) return {nullptr, diskStatus(errno)};
    if (replacesRegularFile) takeOverAttributes(file.get(), old);
    return {
        std::make_unique<ReplacementFile>(std::move(directory), std::move(file), std::move(temporary), name),
        FileStatus::Ok};
  }
  return {nullptr, FileStatus::TooManyFiles};
}

}  // namespace zan::platform
