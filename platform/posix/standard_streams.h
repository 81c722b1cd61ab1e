// The process's standard streams as a host with a screen sees them: whether one is redirected away
// from the console.
#pragma once

namespace zan::platform::posix {

/// True when file descriptor `fd` is a regular file or a pipe. A terminal, /dev/null or another
/// device, a socket (a desktop launcher's journal) or a closed descriptor is not redirected: what is
/// written there may never be read, so the window stays the console.
bool isRedirected(int fd);

}  // namespace zan::platform::posix
