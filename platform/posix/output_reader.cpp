// The helper thread that turns the interpreter's output into a wake-up of the event wait.
#include "platform/posix/output_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace zan::platform::posix {

OutputReader::OutputReader(int fd, std::function<void()> arrived, int exitFd, size_t backlog)
    : fd_(fd), exitFd_(exitFd), backlog_(backlog), arrived_(std::move(arrived)) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_.reset(ends[0]);
    wakeWrite_.reset(ends[1]);
  }
  thread_ = std::thread([this] { run(); });
}

OutputReader::~OutputReader() {
  stop();
}

void OutputReader::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wakeHelper();
  if (thread_.joinable()) thread_.join();
}

void OutputReader::wakeHelper() {
  if (!wakeWrite_) return;
  const char wake = 0;
  [[maybe_unused]] const auto written = ::write(wakeWrite_.get(), &wake, 1);  // a full pipe wakes it already
}

void OutputReader::run() {
  char buffer[4096];
  bool fdOpen = true;
  bool exited = false;
  for (;;) {
    bool full = false;
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) return;
      full = output_.size() >= backlog_;
    }
    if (exited && !full) {
      drainAfterExit(buffer, sizeof buffer);
      break;
    }
    // While the backlog is full the descriptor is not read: the writer's own flow control holds it.
    pollfd watched[3] = {{fdOpen && !full ? fd_ : -1, POLLIN, 0},
                         {exited ? -1 : exitFd_, POLLIN, 0},
                         {wakeRead_.get(), POLLIN, 0}};
    const int ready = ::poll(watched, 3, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if ((watched[2].revents & POLLIN) != 0) {
      char drained[64];
      while (::read(wakeRead_.get(), drained, sizeof drained) > 0) {
      }
    }
    if (watched[1].revents != 0) exited = true;
    if (watched[0].revents == 0) continue;
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      fdOpen = false;
      // Without a way to see the exit, the end of the output is the end.
      if (exitFd_ < 0) break;
      continue;
    }
    bool tell = false;
    {
      const std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<size_t>(got));
      tell = !std::exchange(told_, true);
    }
    if (tell) arrived_();
  }
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }
  arrived_();
}

void OutputReader::drainAfterExit(char* buffer, size_t size) {
  // What the process wrote before it exited is waiting now; anything later comes from jobs it left
  // behind, and a backlog's worth at most is read, so such a job cannot keep the reader going.
  size_t taken = 0;
  while (taken < backlog_) {
    pollfd watched{fd_, POLLIN, 0};
    if (::poll(&watched, 1, 0) <= 0 || (watched.revents & POLLIN) == 0) return;
    const ssize_t got = ::read(fd_, buffer, size);
    if (got <= 0) return;
    taken += static_cast<size_t>(got);
    const std::lock_guard lock(mutex_);
    output_.append(buffer, static_cast<size_t>(got));
  }
}

std::string OutputReader::take() {
  std::string taken;
  bool wasFull = false;
  {
    const std::lock_guard lock(mutex_);
    wasFull = output_.size() >= backlog_;
    taken = std::exchange(output_, {});
    told_ = false;
  }
  if (wasFull) wakeHelper();
  return taken;
}

bool OutputReader::ended() {
  const std::lock_guard lock(mutex_);
  return ended_ && output_.empty();
}

std::string terminalBytes(bool extended, unsigned char code) {
  if (!extended) {
    if (code == kBackspace) return "\x7F";
    std::string bytes;
    if (code < 128) {
      bytes += static_cast<char>(code);
    } else {
      appendUtf8(bytes, kCp437ToUnicode[code]);
    }
    return bytes;
  }
  switch (code) {
    case kScanUp:
      return "\x1B[A";
    case kScanDown:
      return "\x1B[B";
    case kScanRight:
      return "\x1B[C";
    case kScanLeft:
      return "\x1B[D";
    case kScanHome:
      return "\x1B[H";
    case kScanEnd:
      return "\x1B[F";
    case kScanDel:
      return "\x1B[3~";
    default:
      return {};
  }
}

}  // namespace zan::platform::posix
