// Error numbers as file-layer outcomes.
#include "platform/posix/errno_status.h"

#include <cerrno>

namespace zan::platform::posix {

// Three switches turn an errno value into a FileStatus, and one number can differ between them:
// EAGAIN is Locked for a disk file, OutOfMemory when opening the printer and DeviceTimeout when
// writing to it. Each has a default, so an unlisted number still yields a failure.
FileStatus diskStatus(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return FileStatus::PathNotFound;
    case ENAMETOOLONG:
      return FileStatus::BadName;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return FileStatus::Locked;
    case EMFILE:
    case ENFILE:
      return FileStatus::TooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileStatus::DiskFull;
    case ENOMEM:
      return FileStatus::OutOfMemory;
    case EIO:
      return FileStatus::DeviceIoError;
    case ENXIO:
    case ENODEV:
      return FileStatus::DeviceUnavailable;
    case ETIMEDOUT:
      return FileStatus::DeviceTimeout;
    case ENOMEDIUM:
      return FileStatus::DiskNotReady;
    case EMEDIUMTYPE:
      return FileStatus::DiskMediaError;
    default:  // EACCES, EPERM, EROFS, EISDIR, EXDEV and whatever else refuses access
      return FileStatus::AccessDenied;
  }
}

FileStatus printerOpenStatus(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE:
      return FileStatus::TooManyFiles;
    case ENOMEM:
    // Starting a command can fail with EAGAIN when no further process may be created, hence its
    // place beside ENOMEM.
    case EAGAIN:
      return FileStatus::OutOfMemory;
    default:
      return FileStatus::DeviceUnavailable;
  }
}

FileStatus printerWriteStatus(int error, bool isDevice) {
  switch (error) {
    case ENOSPC:
      // Only ENOSPC depends on isDevice; EDQUOT and EFBIG give DiskFull either way.
      return isDevice ? FileStatus::OutOfPaper : FileStatus::DiskFull;
    case EDQUOT:
    case EFBIG:
      return FileStatus::DiskFull;
    case ETIMEDOUT:
    case EAGAIN:
      return FileStatus::DeviceTimeout;
    default:
      return FileStatus::DeviceIoError;
  }
}

}  // namespace zan::platform::posix
