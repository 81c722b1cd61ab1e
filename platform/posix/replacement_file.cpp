// A disk file replaced by a new one made in the same directory, which gets a name only once it is
// complete and durable, and then at once takes the old file's place.
#include "platform/posix/replacement_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/posix/errno_status.h"
#include "platform/posix/owned_fd.h"
#include "platform/posix/write_all.h"
#include "platform/temporary_names.h"

namespace zan::platform::posix {

namespace {

constexpr int kTemporaryAttempts = 100;
constexpr mode_t kOrdinaryMode = 0666;

bool isSameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A second descriptor of the new file `file`, holding a lock on it that marks it as a running
// save's own (see removeLeftovers); none with errno set when it cannot be had (EWOULDBLOCK:
// another save holds the file, which it took for a leftover). Where the file system keeps no locks
// the save goes on without one: no other save can lock the file to remove it either.
OwnedFd lockAsOwn(int file) {
  OwnedFd lock(::fcntl(file, F_DUPFD_CLOEXEC, 0));
  if (lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    lock.reset();
    errno = EWOULDBLOCK;
  }
  return lock;
}

// Removes `name` from `directory` when it is a regular file that no running save holds: what a
// save killed while its new file had a name left behind. Anything that fails leaves it be.
void removeIfLeftover(int directory, const char* name) {
  struct stat named {};
  // Only a regular file is opened: opening a device or a FIFO may do something of its own.
  if (::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return;
  // For writing, which a lock on a network file system wants; nothing is written.
  const OwnedFd file(::openat(directory, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
  // The lock may have been had only because its save put the file in place and let go of it, or
  // the name may now be another file's: the name must still be the locked file's.
  struct stat locked {};
  if (::fstat(file.get(), &locked) != 0 || !isSameFile(locked, named)) return;
  if (::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !isSameFile(locked, named)) return;
  ::unlinkat(directory, name, 0);
}

// Removes the temporary files in `directory` that saves killed before their end left there: those
// named as the file layer names them that no running save holds locked. A running save holds the
// lock from before its new file has a name (or, for a file named from the start, makes sure the
// name is still the file's once locked) until the name is gone, so it never loses the file.
void removeLeftovers(int directory) {
  OwnedFd listed(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(listed.get()), &::closedir);
  if (!entries) return;
  listed.release();
  // Collected first: removing entries while the directory is read could skip some.
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(entries.get())) {
    if (TemporaryNames::isOne(entry->d_name)) candidates.emplace_back(entry->d_name);
  }
  for (const std::string& name : candidates) removeIfLeftover(directory, name.c_str());
}

class ReplacementFile final : public OutputFile {
 public:
  // `temporaryName` is the new file's name in `directory`; empty while it has none (it was made
  // unnamed, and is linked into the directory only by `finish`). `lock` is from lockAsOwn.
  ReplacementFile(OwnedFd directory, OwnedFd file, OwnedFd lock, std::string temporaryName,
                  std::string targetName)
      : directory_(std::move(directory)),
        file_(std::move(file)),
        lock_(std::move(lock)),
        temporaryName_(std::move(temporaryName)),
        targetName_(std::move(targetName)) {}
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() override { abandon(); }

  FileStatus write(std::string_view bytes) override {
    if (!file_) return FileStatus::DeviceIoError;
    if (const int error = writeAll(file_.get(), bytes); error != 0) return fail(error);
    return FileStatus::Ok;
  }

  FileStatus finish() override {
    if (!file_) return FileStatus::DeviceIoError;
    // EINVAL: the file system keeps nothing it could sync.
    if (::fsync(file_.get()) != 0 && errno != EINVAL) return fail(errno);
    // From the name given here to the rename a kill would leave the file behind, for the next
    // save in the directory to remove: a few system calls, after all the writing and syncing.
    if (temporaryName_.empty()) {
      if (const FileStatus named = giveName(); named != FileStatus::Ok) {
        abandon();
        return named;
      }
    }
    if (const int error = file_.close(); error != 0) return fail(error);
    if (::renameat(directory_.get(), temporaryName_.c_str(), directory_.get(), targetName_.c_str()) != 0) {
      return fail(errno);
    }
    temporaryName_.clear();
    lock_.reset();
    // The new file is in place whatever this says; it only makes the rename itself durable.
    ::fsync(directory_.get());
    removeLeftovers(directory_.get());
    return FileStatus::Ok;
  }

 private:
  // Links the unnamed file into the directory under a temporary name.
  FileStatus giveName() {
    TemporaryNames names;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
      std::string name = names.next();
      const int error = link(name);
      if (error == 0) {
        temporaryName_ = std::move(name);
        return FileStatus::Ok;
      }
      if (error != EEXIST) return diskStatus(error);
    }
    return FileStatus::TooManyFiles;
  }

  // The descriptor itself is linked where that is allowed (it takes a privilege on most systems),
  // or else its entry in /proc, which costs a lookup more while a kill would leave the name behind.
  int link(const std::string& name) {
    if (::linkat(file_.get(), "", directory_.get(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
    if (::linkat(AT_FDCWD, self.c_str(), directory_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
  }

  FileStatus fail(int error) {
    abandon();
    return diskStatus(error);
  }

  void abandon() {
    // An unnamed file is gone with its last descriptor.
    file_.reset();
    if (!temporaryName_.empty()) ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
    temporaryName_.clear();
    lock_.reset();
  }

  OwnedFd directory_;
  OwnedFd file_;
  // Holds the lock on the new file while it may have a name: past the close of `file_`, which
  // `finish` makes before the rename to learn its outcome.
  OwnedFd lock_;
  std::string temporaryName_;
  std::string targetName_;
};

// Opens the directory at the absolute path `path` a piece at a time, each piece within the
// system's limit on one path, so that a directory nested deeper than that is reached as well.
OwnedFd openDirectory(std::string_view path) {
  OwnedFd base(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::string_view rest = path.substr(1);
  while (base && rest.size() >= PATH_MAX) {
    const size_t cut = rest.rfind('/', PATH_MAX - 1);
    if (cut == std::string_view::npos || cut == 0) {
      errno = ENAMETOOLONG;
      return {};
    }
    base.reset(
        ::openat(base.get(), std::string(rest.substr(0, cut)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    rest.remove_prefix(cut + 1);
  }
  if (!base) return base;
  const std::string last = rest.empty() ? std::string(".") : std::string(rest);
  OwnedFd directory(::openat(base.get(), last.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A directory that may be written but not listed still takes the file; it just cannot be synced.
  if (!directory && errno == EACCES) {
    directory.reset(::openat(base.get(), last.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  return directory;
}

// True when the directory takes new entries but lets none be renamed over or removed (it only
// takes appends) or takes none at all: a finished file would stay there under its temporary name.
bool refusesReplacement(int directory) {
  int flags = 0;
  // Where the flags cannot be told (a directory opened only as a path), the save is tried.
  if (::ioctl(directory, FS_IOC_GETFLAGS, &flags) != 0) return false;
  return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// A new file in `directory` that has no name yet, so that nothing is left behind whenever the
// program ends; none (errno EOPNOTSUPP) where the file system cannot make one, or the name it
// would be given later cannot be reached.
OwnedFd openUnnamedFile(int directory) {
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return {};
  }
  return OwnedFd(::openat(directory, ".", O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, kOrdinaryMode));
}

bool lacksUnnamedFiles(int error) {
  // EISDIR and EINVAL: a system that knows no unnamed files takes the flag for a directory's.
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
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
  if (refusesReplacement(directory.get())) return {nullptr, FileStatus::AccessDenied};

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
  const auto opened = [&](OwnedFd file, OwnedFd lock, std::string temporary) {
    if (replacesRegularFile) takeOverAttributes(file.get(), old);
    return OpenedFile{std::make_unique<ReplacementFile>(std::move(directory), std::move(file),
                                                        std::move(lock), std::move(temporary), name),
                      FileStatus::Ok};
  };

  if (OwnedFd unnamed = openUnnamedFile(directory.get())) {
    OwnedFd lock = lockAsOwn(unnamed.get());
    if (!lock) return {nullptr, diskStatus(errno)};
    return opened(std::move(unnamed), std::move(lock), {});
  }
  if (!lacksUnnamedFiles(errno)) return {nullptr, diskStatus(errno)};

  // Where the file system has no unnamed files, the new file is named from the start.
  TemporaryNames names;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::string temporary = names.next();
    OwnedFd file(::openat(directory.get(), temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kOrdinaryMode));
    if (!file && errno == EEXIST) continue;
    if (!file) return {nullptr, diskStatus(errno)};
    // Until it is locked, another save may take the file for a leftover and remove it: then
    // another name is tried.
    OwnedFd lock = lockAsOwn(file.get());
    if (!lock && errno == EWOULDBLOCK) continue;
    if (!lock) {
      const int error = errno;
      ::unlinkat(directory.get(), temporary.c_str(), 0);
      return {nullptr, diskStatus(error)};
    }
    struct stat made {};
    struct stat named {};
    if (::fstat(file.get(), &made) != 0 ||
        ::fstatat(directory.get(), temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !isSameFile(made, named))
      continue;
    return opened(std::move(file), std::move(lock), std::move(temporary));
  }
  return {nullptr, FileStatus::TooManyFiles};
}

}  // namespace zan::platform::posix
