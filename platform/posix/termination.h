// Requests from outside to end the program (SIGTERM, SIGHUP, SIGINT): the signal handlers only
// record them, and the program ends in order at its next wait for a key, as if the window had closed.
#pragma once

#include "platform/posix/owned_fd.h"

namespace zan::platform::posix {

/// Catches SIGTERM, SIGHUP and SIGINT while the program runs. Their handler records the request and
/// wakes whoever watches `wakeFd`; nothing else happens in the handler, so a save in progress goes
/// on and the program notices the request at its next wait. A signal that was ignored when the
/// program started (as under nohup) stays ignored. One instance at a time.
class TerminationRequests {
 public:
  /// Installs the handlers, with no request recorded yet.
  TerminationRequests();
  /// Stops waking `wakeFd`. The handlers stay in place and go on recording, so a request in the
  /// program's last steps cannot kill it and change its exit status.
  ~TerminationRequests();
  TerminationRequests(const TerminationRequests&) = delete;
  TerminationRequests& operator=(const TerminationRequests&) = delete;

  /// True once one of the signals has arrived.
  [[nodiscard]] bool requested() const;
  /// A descriptor that becomes readable each time a request arrives, for a waiter that polls it
  /// beside its own descriptors; -1 when none could be made (the requests are still recorded).
  [[nodiscard]] int wakeFd() const { return wakeRead_.get(); }
  /// Reads `wakeFd` empty, so a later poll waits again.
  void drainWake() const;

 private:
  OwnedFd wakeRead_;
  OwnedFd wakeWrite_;
};

}  // namespace zan::platform::posix
