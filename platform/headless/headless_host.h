// The host of zan-headless: an in-memory screen, keys from a key script delivered one press per
// wait, snapshots on request, and standard output passed through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/host.h"
#include "platform/posix/termination.h"

namespace zan::platform::headless {

class HeadlessHost : public Host {
 public:
  /// A host that plays `script` and writes snapshots into `outputDirectory`. A request recorded by
  /// `termination` (when given) ends the run as a Close would, at its next wait.
  HeadlessHost(KeyScript script, std::string outputDirectory,
               const posix::TerminationRequests* termination = nullptr);

  void present(const Frame& frame, int firstRow, int lastRow) override;
  /// The script's next press at a wait, nothing otherwise; Close at every wait once the script has
  /// run out or termination
  /// has been requested.
  std::optional<KeyEvent> nextKeyEvent(bool wait) override;
  void beep() override {}
  void writeStandardOutput(std::string_view bytes) override;
  bool consoleIsInteractive() const override { return false; }
  bool screenIsConsole() const override { return false; }
  /// The interpreter runs with no input; its output goes to the in-memory screen. A termination
  /// request ends it (EndRequested).
  InterpreterOutcome runInterpreter(InterpreterConsole& console) override;

  /// True once the key script ran out at a wait: from then on every wait is a Close (zan-headless
  /// then exits with status 3, the final snapshot already written at that wait).
  [[nodiscard]] bool scriptEnded() const { return scriptEnded_; }

  /// Writes final.png and final.txt of the last frame presented. False on failure.
  bool writeFinalSnapshot();
  /// The last failure to write a snapshot, for the runner to report; empty when there was none.
  [[nodiscard]] const std::string& snapshotFailure() const { return snapshotFailure_; }

 private:
  void snapshot(const std::string& name);

  KeyScript script_;
  std::string outputDirectory_;
  const posix::TerminationRequests* termination_ = nullptr;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> text_;
  std::string snapshotFailure_;
  bool scriptEnded_ = false;
};

}  // namespace zan::platform::headless
