// The system's error numbers as file-layer outcomes, one table for each kind of destination.
#pragma once

#include "platform/file_layer.h"

namespace zan::platform::posix {

/// The outcome of a failed operation on a disk file (opening, checking, creating, writing, syncing,
/// closing or renaming it) that failed with `error`, an errno value.
FileStatus diskStatus(int error);

/// The outcome of failing to reach the printer (opening its device or file, starting its command).
FileStatus printerOpenStatus(int error);

/// The outcome of a refused write to the printer; `isDevice` tells a device (where no space left
/// means no paper left) from a file that collects the printout.
FileStatus printerWriteStatus(int error, bool isDevice);

}  // namespace zan::platform::posix
