// Classifying and writing the standard streams with POSIX calls.
#include "platform/posix/standard_streams.h"

#include <sys/stat.h>

#include "platform/posix/write_all.h"

namespace zan::platform {

bool isRedirected(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
}

bool writeAll(int fd, std::string_view bytes) {
  return posix::writeAll(fd, bytes) == 0;
}

}  // namespace zan::platform
