// Waiting for a descriptor without freezing the program: while a printer takes its time, the window
// keeps repainting, and a request to end the program (the window closed, a termination signal) cuts
// the wait short.
#pragma once

#include <chrono>
#include <string_view>

namespace zan::platform::posix {

class TerminationRequests;

/// How a wait for a descriptor ended.
enum class WaitOutcome {
  Ready,         ///< the descriptor reported one of the events (or a hang-up or an error)
  TimedOut,      ///< the time ran out first
  EndRequested,  ///< the program has been asked to end; every later wait says so at once
};

/// Blocks the program's thread until a descriptor is ready, the way its host waits.
class DescriptorWait {
 public:
  virtual ~DescriptorWait() = default;
  /// Waits until `fd` reports one of `events` (poll's POLLIN, POLLOUT; POLLHUP and POLLERR count as
  /// ready), until `timeout` has passed, or until the program is asked to end, using no CPU.
  virtual WaitOutcome waitFor(int fd, short events, std::chrono::milliseconds timeout) = 0;
  /// What a printer command (or the spooler's query) wrote on its standard output and error, at
  /// most kKeptPrinterOutput bytes, once it has ended; `failed` when the print failed. By default
  /// the bytes go to the program's standard error as they came, as the command's own would.
  virtual void printerSaid(std::string_view said, bool failed);
};

/// The plain wait: poll on the descriptor and on the termination requests' wake descriptor.
class PollWait final : public DescriptorWait {
 public:
  /// A wait that a request recorded by `termination` (when given) ends.
  explicit PollWait(const TerminationRequests* termination = nullptr) : termination_(termination) {}
  WaitOutcome waitFor(int fd, short events, std::chrono::milliseconds timeout) override;

 private:
  const TerminationRequests* termination_ = nullptr;
};

}  // namespace zan::platform::posix
