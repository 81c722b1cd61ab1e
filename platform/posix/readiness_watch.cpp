// The helper thread of a readiness watch.
#include "platform/posix/readiness_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zan::platform {

ReadinessWatch::ReadinessWatch(int fd, short events, std::function<void()> ready) {
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    stopPipe_[0] = stopPipe_[1] = -1;
    return;
  }
  thread_ = std::thread([this, fd, events, ready = std::move(ready)] {
    for (;;) {
      pollfd watched[2] = {{fd, events, 0}, {stopPipe_[0], POLLIN, 0}};
      const int got = ::poll(watched, 2, -1);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 || watched[1].revents != 0) return;
      if (watched[0].revents != 0) {
        ready_ = true;
        ready();
        return;
      }
    }
  });
}

ReadinessWatch::~ReadinessWatch() {
  if (stopPipe_[1] >= 0) {
    const char stop = 0;
    [[maybe_unused]] const auto written = ::write(stopPipe_[1], &stop, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (const int fd : stopPipe_) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace zan::platform
