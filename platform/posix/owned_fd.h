// An owned POSIX file descriptor, closed when its owner goes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zan::platform::posix {

/// Owns one file descriptor (or none, -1) and closes it on destruction.
class OwnedFd {
 public:
  OwnedFd() = default;
  /// Takes ownership of `fd` (-1 for none).
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { reset(); }

  /// The descriptor, still owned; -1 for none.
  [[nodiscard]] int get() const { return fd_; }
  /// True when a descriptor is owned.
  explicit operator bool() const { return fd_ >= 0; }
  /// Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  /// Closes the owned descriptor (ignoring the outcome) and takes `fd` instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  /// Closes the owned descriptor and returns close's errno, or 0 when it succeeded. An interrupted
  /// close has still closed the descriptor on this system, so it counts as a success.
  int close() {
    if (fd_ < 0) return 0;
    if (::close(std::exchange(fd_, -1)) == 0 || errno == EINTR) return 0;
    return errno;
  }

 private:
  int fd_ = -1;
};

}  // namespace zan::platform::posix
