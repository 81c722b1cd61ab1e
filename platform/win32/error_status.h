// The system's error codes as file-layer outcomes: the same outcome for the same fault as on POSIX.
#pragma once

#include <cstdint>

#include "platform/file_layer.h"

namespace zan::platform::win32 {

/// The outcome of a failed operation on a disk file (opening, checking, creating, writing,
/// flushing or moving it) that failed with `error`, a GetLastError code.
FileStatus diskStatus(uint32_t error);

}  // namespace zan::platform::win32
