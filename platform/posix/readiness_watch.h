// Watches one descriptor on a helper thread and calls back once it is ready, so a thread that must
// block elsewhere (in the window's event wait) can also wake for it.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/posix/owned_fd.h"

namespace zan::platform::posix {

class ReadinessWatch {
 public:
  /// Starts watching `fd` (not owned) for poll's `events`; `ready` is called from the helper
  /// thread once, when one of them (or a hang-up or an error) is reported. It must only wake the
  /// waiting thread.
  ReadinessWatch(int fd, short events, std::function<void()> ready);
  /// Stops the helper thread and waits for it.
  ~ReadinessWatch();
  ReadinessWatch(const ReadinessWatch&) = delete;
  ReadinessWatch& operator=(const ReadinessWatch&) = delete;

  /// False when no helper thread could be started (the system has no descriptors left).
  [[nodiscard]] bool watching() const { return thread_.joinable(); }
  /// True once the descriptor was reported ready.
  [[nodiscard]] bool isReady() const { return ready_.load(); }

 private:
  OwnedFd stopRead_;
  OwnedFd stopWrite_;
  std::atomic<bool> ready_{false};
  std::thread thread_;
};

}  // namespace zan::platform::posix
