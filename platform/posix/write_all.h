// Writing a whole buffer to a blocking descriptor.
#pragma once

#include <string_view>

namespace zan::platform::posix {

/// Writes every byte to file descriptor `fd`, resuming after interruptions and partial writes.
/// 0 when all were written, else the errno of the refused write; a write that takes no byte at all
/// is ENOSPC, so a descriptor that stops taking bytes cannot hold the caller for ever.
int writeAll(int fd, std::string_view bytes);

}  // namespace zan::platform::posix
