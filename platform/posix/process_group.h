// A child process that leads a process group of its own, so that ending it reaches whatever it
// started too, and whose end can be waited for beside the program's other waits.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

#include "platform/posix/descriptor_wait.h"
#include "platform/posix/owned_fd.h"

namespace zan::platform::posix {

/// Owns one child process, the leader of its own process group, until it has been reaped.
class ProcessGroup {
 public:
  using Clock = std::chrono::steady_clock;

  /// Takes over `leader`, a child of this process that leads its own group; watches it through a
  /// process descriptor, or by looking now and then where the system has none.
  explicit ProcessGroup(pid_t leader);
  /// Ends the group (see end) if the leader has not been reaped yet.
  ~ProcessGroup();
  ProcessGroup(const ProcessGroup&) = delete;
  ProcessGroup& operator=(const ProcessGroup&) = delete;

  /// A descriptor that becomes readable once the leader has ended (it is not reaped by that), for
  /// waits of one's own; -1 where the system has no process descriptors.
  [[nodiscard]] int exitFd() const { return pidFd_.get(); }

  /// Waits through `wait` until the leader has ended (Ready; it is not reaped yet), `deadline` has
  /// passed (TimedOut) or the program is asked to end (EndRequested).
  WaitOutcome awaitEnd(DescriptorWait& wait, Clock::time_point deadline);

  /// Reaps the leader once it has ended: its wait status, or nothing when there is none to be had
  /// (it was reaped elsewhere, as with SIGCHLD ignored).
  std::optional<int> reap();

  /// Ends the group: a hang-up to every member, a kill half a second later to whatever still runs
  /// (the leader gone or not), and the leader reaped. Blocks for at most about half a second.
  void end();

 private:
  [[nodiscard]] bool leaderEnded() const;
  // Waits for the leader's end without the program's wait; true when it ended in time.
  bool awaitEndQuietly(std::chrono::milliseconds grace) const;

  pid_t leader_ = -1;
  OwnedFd pidFd_;
};

/// Waits through `wait` until `deadline` passes or the program is asked to end (TimedOut or
/// EndRequested), for waits that have no descriptor to watch.
WaitOutcome pauseUntil(DescriptorWait& wait, ProcessGroup::Clock::time_point deadline);

/// What is left of the time until `deadline`, never less than nothing.
std::chrono::milliseconds timeLeft(ProcessGroup::Clock::time_point deadline);

}  // namespace zan::platform::posix
