// The termination signals' handler, its flag and its self-pipe.
#include "platform/posix/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zan::platform::posix {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The only state a signal handler may touch, so it lives outside any object: the request flag and
// the self-pipe's write end (-1 while nobody is to be woken).
volatile sig_atomic_t gRequested = 0;
volatile sig_atomic_t gWakeWrite = -1;

void recordRequest(int) {
  const int savedErrno = errno;
  gRequested = 1;
  const int fd = gWakeWrite;
  if (fd >= 0) {
    // Non-blocking: a full pipe already wakes its reader.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

TerminationRequests::TerminationRequests() {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_.reset(ends[0]);
    wakeWrite_.reset(ends[1]);
  }
  gRequested = 0;
  gWakeWrite = wakeWrite_.get();
  struct sigaction record {};
  record.sa_handler = recordRequest;
  // Restarted calls: a request must not make a save's write or a wait for a child fail.
  record.sa_flags = SA_RESTART;
  sigemptyset(&record.sa_mask);
  for (const int signal : kSignals) sigaddset(&record.sa_mask, signal);
  for (const int signal : kSignals) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &record, nullptr);
  }
}

TerminationRequests::~TerminationRequests() {
  gWakeWrite = -1;
  // The descriptors close with their owners, after the handler has stopped using them.
}

bool TerminationRequests::requested() const {
  return gRequested != 0;
}

void TerminationRequests::drainWake() const {
  if (!wakeRead_) return;
  char bytes[64];
  while (::read(wakeRead_.get(), bytes, sizeof bytes) > 0) {
  }
}

}  // namespace zan::platform::posix
