// The calculator in the terminal it was started from: the screen drawn where the terminal can show
// it (its own graphics, or character cells), keys decoded from what the terminal sends, the
// interpreter on a pseudo-terminal inside the screen, and the terminal left as it was.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/posix/descriptor_wait.h"
#include "platform/term/key_decoder.h"
#include "platform/term/terminal_mode.h"

namespace zan::platform {
class TerminationRequests;
}

namespace zan::platform::term {

/// How the screen is shown.
enum class Graphics {
  Auto,   ///< what the terminal's answers allow: kitty graphics, sixel, else cells
  Kitty,  ///< the kitty graphics protocol: the raster exactly
  Sixel,  ///< sixel images: the raster with the sixel palette's nearest levels
  Cells,  ///< characters where a cell is a glyph, block shapes elsewhere, in colour
  Text,   ///< characters only, no backdrop and no colours
};

/// The choices of the command line.
struct TerminalOptions {
  Graphics graphics = Graphics::Auto;
};

class ScreenPainter;

/// The machine as the terminal program sees it.
class TerminalHost final : public Host, public DescriptorWait {
 public:
  /// Takes the controlling terminal (raw mode, the alternate screen), asks it what it can show (one
  /// second at most) and chooses how to draw. Throws TerminalUnavailable without a terminal. A
  /// request recorded by `termination` (when given) ends the program as Q does.
  explicit TerminalHost(const TerminationRequests* termination = nullptr, TerminalOptions options = {});
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  /// Sends the terminal what changed in rows firstRow..lastRow (and the cursor), nothing more.
  void present(const Frame& frame, int firstRow, int lastRow) override;
  /// The next key the terminal sent; with `wait`, blocks until one comes (no CPU). Close once the
  /// terminal has hung up or termination was requested, and on every later call.
  std::optional<KeyEvent> nextKeyEvent(bool wait) override;
  /// The terminal's bell.
  void beep() override;
  /// Writes every byte to file descriptor 1.
  void writeStandardOutput(std::string_view bytes) override;
  /// True when neither standard input nor standard output is a file or a pipe.
  bool consoleIsInteractive() const override { return consoleIsInteractive_; }
  /// True when standard output is not a file or a pipe: console output is then shown on the screen.
  bool windowIsConsole() const override { return screenIsConsole_; }
  /// Runs the interpreter on a pseudo-terminal inside the screen, as the window does.
  InterpreterOutcome runInterpreter(InterpreterConsole& console) override;
  /// Waits for a descriptor (a slow printer) while keys are collected and resizes redrawn; a hang-up
  /// or a termination request ends the wait.
  WaitOutcome waitFor(int fd, short events, std::chrono::milliseconds timeout) override;

  /// How the screen is being drawn (after the probe).
  [[nodiscard]] Graphics graphics() const { return graphics_; }

 private:
  class SessionEvents;
  enum class Wakeup { Input, Redraw, Other, Interrupted, TimedOut };
  Wakeup waitForInput(int otherFd, short otherEvents, std::optional<std::chrono::milliseconds> timeout);
  void readInput();
  void handleRedraw();
  void drawWhole();
  bool fits() const;
  void noticeTermination();

  TerminalMode mode_;
  const TerminationRequests* termination_ = nullptr;
  Graphics graphics_ = Graphics::Cells;
  std::unique_ptr<ScreenPainter> painter_;
  KeyDecoder decoder_;
  std::deque<KeyEvent> pending_;
  Frame frame_{};
  TerminalMode::Size size_{};
  int cellWidthPx_ = 0;
  int cellHeightPx_ = 0;
  bool closed_ = false;
  bool consoleIsInteractive_ = false;
  bool screenIsConsole_ = false;
};

}  // namespace zan::platform::term
