// Linux tells what a process waits in through /proc/PID/syscall: the number of the system call it
// is blocked in, then its arguments, or "running" while it runs.
#include "platform/posix/terminal_reader.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace zan::platform::posix {

std::optional<bool> foregroundIsReading(int masterFd) {
  const pid_t group = ::tcgetpgrp(masterFd);
  if (group <= 0) return std::nullopt;
  std::ifstream calls("/proc/" + std::to_string(group) + "/syscall");
  std::string call;
  if (!(calls >> call)) return std::nullopt;
  if (call == "running") return false;
  const bool reading = call == std::to_string(SYS_read) || call == std::to_string(SYS_pselect6) ||
                       call == std::to_string(SYS_poll) || call == std::to_string(SYS_ppoll);
#ifdef SYS_select
  return reading || call == std::to_string(SYS_select);
#else
  return reading;
#endif
}

}  // namespace zan::platform::posix
