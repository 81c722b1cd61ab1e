// GetLastError codes as file-layer outcomes.
#include "platform/win32/error_status.h"

#include <windows.h>

namespace zan::platform::win32 {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr uint32_t kDiskQuotaExceeded = 1295;

}  // namespace

// A stateless lookup: the caller must fetch the code before another API call overwrites it. Every
// value gets an outcome, since the default takes whatever is not listed; even ERROR_SUCCESS (0)
// would come out as AccessDenied, so call this only after a failure.
FileStatus diskStatus(uint32_t error) {
  switch (error) {
    // openForReplacement tests for this code itself before calling here, because a target that
    // does not exist yet is no failure there.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_CANT_RESOLVE_FILENAME:
      return FileStatus::PathNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return FileStatus::BadName;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    case ERROR_DRIVE_LOCKED:
    case ERROR_USER_MAPPED_FILE:
      return FileStatus::Locked;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileStatus::TooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    // A used-up quota counts as a full disk, even if the volume still has room.
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      return FileStatus::DiskFull;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    // This is the quota on memory, not the one on disk space, which gives DiskFull above.
    case ERROR_NOT_ENOUGH_QUOTA:
      return FileStatus::OutOfMemory;
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_CRC:
      return FileStatus::DeviceIoError;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
      return FileStatus::DeviceUnavailable;
    case ERROR_SEM_TIMEOUT:
      return FileStatus::DeviceTimeout;
    case ERROR_NOT_READY:
      return FileStatus::DiskNotReady;
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_WRONG_DISK:
      return FileStatus::DiskMediaError;
    default:  // ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT, ERROR_NOT_SAME_DEVICE and whatever else refuses
      return FileStatus::AccessDenied;
  }
}

}  // namespace zan::platform::win32
