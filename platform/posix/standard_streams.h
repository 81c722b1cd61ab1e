// The process's standard streams as a host with a screen sees them: whether one is redirected away
// from the console, and writing bytes to standard output.
#pragma once

#include <string_view>

namespace zan::platform {

/// True when file descriptor `fd` is a regular file or a pipe. A terminal, /dev/null or another
/// device, a socket (a desktop launcher's journal) or a closed descriptor is not redirected: what is
/// written there may never be read, so the window stays the console.
bool isRedirected(int fd);

/// Writes every byte to file descriptor `fd`, retrying after interruptions and partial writes.
/// False when the descriptor refuses them.
bool writeAll(int fd, std::string_view bytes);

}  // namespace zan::platform
