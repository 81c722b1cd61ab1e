// Linux tells what a process waits in through /proc/PID/syscall: the number of the system call it
// is blocked in, then its arguments, or "running" while it runs.
#include "platform/posix/terminal_reader.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string>

#include "platform/posix/owned_fd.h"

namespace zan::platform::posix {

std::optional<bool> foregroundIsReading(int masterFd) {
  // No foreground group: the program has not taken the terminal yet (a busy machine may not have
  // run it at all) or has let it go; either way it is not reading it.
  const pid_t group = ::tcgetpgrp(masterFd);
  if (group <= 0) return false;
  const std::string process = "/proc/" + std::to_string(group);
  std::ifstream calls(process + "/syscall");
  std::string call;
  std::string descriptor;
  if (!(calls >> call)) return std::nullopt;
  if (call != std::to_string(SYS_read) || !(calls >> descriptor)) return false;
  // A read of the terminal itself: a shell also reads its script, and a program starting reads its
  // libraries.
  std::array<char, 64> slave{};
  if (::ptsname_r(masterFd, slave.data(), slave.size()) != 0) return std::nullopt;
  std::array<char, 64> target{};
  const std::string link = process + "/fd/" + std::to_string(std::strtoul(descriptor.c_str(), nullptr, 16));
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
  if (length < 0) return std::nullopt;
  if (std::string(target.data(), static_cast<size_t>(length)) != slave.data()) return false;
  // Blocked in the read, but input may be waiting that a busy machine has not let it take yet.
  const OwnedFd terminal(::open(slave.data(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  int waiting = 0;
  if (!terminal || ::ioctl(terminal.get(), FIONREAD, &waiting) != 0) return std::nullopt;
  return waiting == 0;
}

}  // namespace zan::platform::posix
