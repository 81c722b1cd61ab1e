// Classifying and writing the standard streams with POSIX calls.
#include "platform/sdl/standard_streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zan::platform {

// Recognises files and pipes by fstat, counting a descriptor it cannot examine as not redirected,
// and writes byte strings out in full, retrying after signals.
bool isRedirected(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write leaves the remainder for the next round.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace zan::platform
