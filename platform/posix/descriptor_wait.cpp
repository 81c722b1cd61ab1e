// The plain descriptor wait: one poll on the descriptor and the termination requests' self-pipe.
#include "platform/posix/descriptor_wait.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/posix/termination.h"
#include "platform/posix/write_all.h"

namespace zan::platform::posix {

void DescriptorWait::printerSaid(std::string_view said, bool) {
  writeAll(STDERR_FILENO, said);
}

WaitOutcome PollWait::waitFor(int fd, short events, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
  int wakeFd = termination_ != nullptr ? termination_->wakeFd() : -1;
  for (;;) {
    if (termination_ != nullptr && termination_->requested()) {
      termination_->drainWake();
      return WaitOutcome::EndRequested;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const int leftMs = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
    pollfd watched[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(watched, wakeFd >= 0 ? 2 : 1, leftMs);
    if (ready < 0 && errno == EINTR) continue;
    // Poll itself failing (no memory): the caller's next call on the descriptor tells what is wrong.
    if (ready < 0) return WaitOutcome::Ready;
    if (watched[1].revents != 0) {
      // A request is told at the top; a byte without one is drained, a broken self-pipe dropped.
      if ((watched[1].revents & POLLIN) == 0) wakeFd = -1;
      if (!termination_->requested()) termination_->drainWake();
      continue;
    }
    if (watched[0].revents != 0) return WaitOutcome::Ready;
    if (Clock::now() >= deadline) return WaitOutcome::TimedOut;
  }
}

}  // namespace zan::platform::posix
