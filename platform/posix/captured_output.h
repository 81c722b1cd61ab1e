// What a printer command says on its standard output and error, caught in a pipe of the program's
// own so that none of it reaches the screen, and the little of it kept to tell why a print failed.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/posix/owned_fd.h"

namespace zan::platform::posix {

/// How much of a command's words are kept; the rest is read and dropped, so a command that never
/// stops talking is never held up by its pipe.
inline constexpr size_t kKeptPrinterOutput = 4096;

/// A pipe whose write end a command gets as its standard output and error, read to its end on a
/// helper thread (with every signal blocked, so they stay with the program's own thread).
class CapturedOutput {
 public:
  /// Makes the pipe; where it cannot be made or no thread can be had, `writeEnd()` is /dev/null and
  /// nothing is kept.
  CapturedOutput();
  /// Stops the reader, as `finish` does.
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  /// The end to hand to the command; close it with `closeWriteEnd` once the command has started.
  [[nodiscard]] int writeEnd() const { return writeEnd_.get(); }
  void closeWriteEnd() { writeEnd_.reset(); }

  /// Once the command has ended: what it had written by then (the first kKeptPrinterOutput
  /// bytes), the reader stopped even where a process it left behind keeps the pipe open.
  std::string finish();

 private:
  bool startReading();
  void run();

  OwnedFd readEnd_;
  OwnedFd writeEnd_;
  OwnedFd stopRead_;
  OwnedFd stopWrite_;
  std::mutex mutex_;
  std::string kept_;
  std::thread thread_;
};

/// The words a failed print's command left, as one line for a log: each line without its blanks at
/// either end, the lines joined by "; ", control characters (escape sequences among them) dropped
/// and the blanks between words kept. Empty when nothing but blanks was said.
std::string oneLine(std::string_view said);

/// The log's line for a failed print whose command said `said`: "zan: the printer said: " and
/// oneLine(said), with a line feed; empty when it said nothing.
std::string printerFailureLine(std::string_view said);

}  // namespace zan::platform::posix
