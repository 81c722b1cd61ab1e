// Whether the program in the foreground of a pseudo-terminal is waiting to read it.
#pragma once

#include <optional>

namespace zan::platform::posix {

/// True when the foreground process group's leader of the pseudo-terminal whose master is
/// `masterFd` is blocked reading, false when it is doing anything else or there is no foreground
/// group, and nothing where the system does not tell (no /proc, a process of another user).
std::optional<bool> foregroundIsReading(int masterFd);

}  // namespace zan::platform::posix
