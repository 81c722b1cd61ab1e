// The host of zan-headless: an in-memory screen, keys from a key script delivered one press per
// wait, snapshots on request, and standard output passed through.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/host.h"
#include "platform/posix/termination.h"

namespace zan::platform::headless {

/// How the interpreter runs when the menu's D starts it.
enum class InterpreterVisit {
  Detached,  ///< with no input; the script's keys wait for the calculator
  Screen,    ///< on a pseudo-terminal, as in the window, typing the script's keys into it
};

/// With InterpreterVisit::Screen, how long the interpreter must have been quiet (written nothing,
/// not even an echo) before the script's next key is typed into it or its next snapshot is taken.
inline constexpr std::chrono::milliseconds kInterpreterQuietTime{200};

class HeadlessHost : public Host {
 public:
  /// A host that plays `script` and writes snapshots into `outputDirectory`. A request recorded by
  /// `termination` (when given) ends the run as a Close would, at its next wait.
  HeadlessHost(KeyScript script, std::string outputDirectory,
               const posix::TerminationRequests* termination = nullptr,
               InterpreterVisit visit = InterpreterVisit::Detached);

  void present(const Frame& frame, int firstRow, int lastRow) override;
  /// The script's next press at a wait, nothing otherwise; Close at every wait once the script has
  /// run out or termination
  /// has been requested.
  std::optional<KeyEvent> nextKeyEvent(bool wait) override;
  void beep() override {}
  void writeStandardOutput(std::string_view bytes) override;
  bool consoleIsInteractive() const override { return false; }
  bool screenIsConsole() const override { return false; }
  /// Detached, the interpreter runs with no input. On the screen, it runs on a pseudo-terminal and
  /// the script's keys are typed into it one at a time, each once it has been quiet for
  /// kInterpreterQuietTime and waits to read; a snapshot waits for the same, and a script that runs out ends
  /// the run as at a wait for a key. Its output goes to the in-memory screen either way. A
  /// termination request ends it (EndRequested).
  InterpreterOutcome runInterpreter(InterpreterConsole& console) override;

  /// True once the key script ran out at a wait: from then on every wait is a Close (zan-headless
  /// then exits with status 3, the final snapshot already written at that wait).
  [[nodiscard]] bool scriptEnded() const { return scriptEnded_; }

  /// Writes final.png and final.txt of the last frame presented. False on failure.
  bool writeFinalSnapshot();
  /// The last failure to write a snapshot, for the runner to report; empty when there was none.
  [[nodiscard]] const std::string& snapshotFailure() const { return snapshotFailure_; }

 private:
  class SessionEvents;

  void snapshot(const std::string& name);
  /// Notes that the script ran out at a wait: the final snapshot and the message, once.
  void endScript();

  KeyScript script_;
  std::string outputDirectory_;
  const posix::TerminationRequests* termination_ = nullptr;
  InterpreterVisit visit_ = InterpreterVisit::Detached;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> text_;
  std::string snapshotFailure_;
  bool scriptEnded_ = false;
};

}  // namespace zan::platform::headless
