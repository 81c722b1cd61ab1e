// Reads a descriptor on a helper thread and tells the waiting thread when output has arrived, so
// the window's event wait can also wake for the interpreter's output.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zan::platform {

class OutputReader {
 public:
  /// Starts reading `fd` (not owned); `arrived` is called from the helper thread after each piece
  /// of output and once more at its end. It must only wake the waiting thread.
  OutputReader(int fd, std::function<void()> arrived);
  /// Stops the helper thread and waits for it.
  ~OutputReader();
  OutputReader(const OutputReader&) = delete;
  OutputReader& operator=(const OutputReader&) = delete;

  /// The output that has arrived since the last call.
  std::string take();
  /// True once the descriptor has reached its end (the interpreter is gone) and all was taken.
  bool ended();

 private:
  void run();

  int fd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::function<void()> arrived_;
  std::mutex mutex_;
  std::string output_;
  bool ended_ = false;
  std::thread thread_;
};

/// The bytes a terminal sends for a keystroke: characters as UTF-8 (Backspace as DEL), the cursor
/// and editing keys as their escape sequences, other extended keys nothing.
std::string terminalBytes(bool extended, unsigned char code);

}  // namespace zan::platform
