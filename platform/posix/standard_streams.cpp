// Classifying the standard streams with POSIX calls.
#include "platform/posix/standard_streams.h"

#include <sys/stat.h>

namespace zan::platform::posix {

bool isRedirected(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
}

}  // namespace zan::platform::posix
