// Reads a descriptor on a helper thread and tells the waiting thread when output has arrived, so
// the window's event wait can also wake for the interpreter's output.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/posix/owned_fd.h"

namespace zan::platform::posix {

class OutputReader {
 public:
  /// What is waiting to be taken stays below about this many bytes: the reader stops reading
  /// meanwhile, so a writer that never stops is held back by its own pipe or terminal.
  static constexpr size_t kDefaultBacklog = 32 * 1024;

  /// Starts reading `fd` (not owned); `arrived` is called from the helper thread when output has
  /// arrived since the last `take` and once more at the end. It must only wake the waiting thread.
  /// With `exitFd` (a descriptor that becomes readable when the writing process has exited), the
  /// end is that exit: what the process wrote before it is still read, and the reader ends then
  /// even where others (its background jobs) keep the descriptor open.
  OutputReader(int fd, std::function<void()> arrived, int exitFd = -1, size_t backlog = kDefaultBacklog);
  /// Stops the helper thread and waits for it.
  ~OutputReader();
  OutputReader(const OutputReader&) = delete;
  OutputReader& operator=(const OutputReader&) = delete;

  /// The output that has arrived since the last call; reading goes on if it had stopped.
  std::string take();
  /// True once the reading has ended (the process has exited, or without `exitFd` the descriptor
  /// reached its end) and all was taken.
  bool ended();
  /// Stops the helper thread now (before `fd` is closed, for instance); nothing more arrives.
  void stop();

 private:
  void run();
  void wakeHelper();
  void drainAfterExit(char* buffer, size_t size);

  int fd_ = -1;
  int exitFd_ = -1;
  size_t backlog_ = kDefaultBacklog;
  OwnedFd wakeRead_;
  OwnedFd wakeWrite_;
  std::function<void()> arrived_;
  std::mutex mutex_;
  std::string output_;
  bool told_ = false;
  bool ended_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

/// The bytes a terminal sends for a keystroke: characters as UTF-8 (Backspace as DEL), the cursor
/// and editing keys as their escape sequences, other extended keys nothing.
std::string terminalBytes(bool extended, unsigned char code);

}  // namespace zan::platform::posix
