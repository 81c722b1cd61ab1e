// Process-wide signal settings.
#include "platform/posix/process.h"

#include <signal.h>

namespace zan::platform::posix {

// An ignored signal stays ignored across exec, unlike a handled one, so a child inherits both
// settings unless it resets them.
void ignoreWriteSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace zan::platform::posix
