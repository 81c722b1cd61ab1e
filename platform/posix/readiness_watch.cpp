// The helper thread of a readiness watch.
#include "platform/posix/readiness_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zan::platform::posix {

ReadinessWatch::ReadinessWatch(int fd, short events, std::function<void()> ready) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  stopRead_.reset(ends[0]);
  stopWrite_.reset(ends[1]);
  thread_ = std::thread([this, fd, events, ready = std::move(ready)] {
    for (;;) {
      pollfd watched[2] = {{fd, events, 0}, {stopRead_.get(), POLLIN, 0}};
      const int got = ::poll(watched, 2, -1);
      if (got < 0 && errno == EINTR) continue;
      // The stop pipe is checked first, so when both descriptors are ready the callback is
      // skipped.
      if (got < 0 || watched[1].revents != 0) return;
      if (watched[0].revents != 0) {
        // Set before the callback, so the thread it wakes already finds isReady() true.
        ready_ = true;
        ready();
        return;
      }
    }
  });
}

ReadinessWatch::~ReadinessWatch() {
  if (stopWrite_) {
    const char stop = 0;
    [[maybe_unused]] const auto written = ::write(stopWrite_.get(), &stop, 1);
  }
  // Needed even after the helper has returned: destroying a joinable std::thread terminates the
  // program. Joining here also keeps stopRead_ and ready_ alive while the helper uses them.
  if (thread_.joinable()) thread_.join();
}

}  // namespace zan::platform::posix
