// The helper thread that turns the interpreter's output into a wake-up of the event wait.
#include "platform/posix/output_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/cp437.h"

namespace zan::platform {

OutputReader::OutputReader(int fd, std::function<void()> arrived) : fd_(fd), arrived_(std::move(arrived)) {
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    stopPipe_[0] = stopPipe_[1] = -1;
  }
  thread_ = std::thread([this] { run(); });
}

OutputReader::~OutputReader() {
  if (stopPipe_[1] >= 0) {
    const char stop = 0;
    [[maybe_unused]] const auto written = ::write(stopPipe_[1], &stop, 1);
  }
  thread_.join();
  for (const int fd : stopPipe_) {
    if (fd >= 0) ::close(fd);
  }
}

void OutputReader::run() {
  char buffer[4096];
  for (;;) {
    pollfd watched[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    const int ready = ::poll(watched, stopPipe_[0] >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (watched[1].revents & POLLIN) != 0) break;
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    {
      const std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<size_t>(got));
    }
    arrived_();
  }
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }
  arrived_();
}

std::string OutputReader::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(output_, {});
}

bool OutputReader::ended() {
  const std::lock_guard lock(mutex_);
  return ended_ && output_.empty();
}

std::string terminalBytes(bool extended, unsigned char code) {
  if (!extended) {
    if (code == 8) return "\x7F";
    std::string bytes;
    if (code < 128) {
      bytes += static_cast<char>(code);
    } else {
      appendUtf8(bytes, kCp437ToUnicode[code]);
    }
    return bytes;
  }
  switch (code) {
    case 72:
      return "\x1B[A";
    case 80:
      return "\x1B[B";
    case 77:
      return "\x1B[C";
    case 75:
      return "\x1B[D";
    case 71:
      return "\x1B[H";
    case 79:
      return "\x1B[F";
    case 83:
      return "\x1B[3~";
    default:
      return {};
  }
}

}  // namespace zan::platform
