// The terminal the calculator runs in: raw mode, the alternate screen and the keyboard modes while it
// runs, and the terminal put back as it was on every way out — a normal end, a termination signal, a
// crash, a stop (Ctrl+Z, SIGTSTP) and the return from it.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/owned_fd.h"

namespace zan::platform::term {

/// Opening the terminal failed; `what()` says why.
struct TerminalUnavailable : std::exception {
  explicit TerminalUnavailable(std::string why) : why_(std::move(why)) {}
  [[nodiscard]] const char* what() const noexcept override { return why_.c_str(); }

 private:
  std::string why_;
};

/// The controlling terminal in raw mode, with signals off (Ctrl+C, Ctrl+Z and Ctrl+\ arrive as
/// bytes). While one exists, a crash (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL) and every other
/// signal whose default ends the process (SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, the real-time
/// signals, …), where the program has not taken it for something else, restores the terminal and
/// then dies of its signal; SIGTSTP restores it and stops, SIGCONT takes it back (raw
/// mode and `enter` again) and asks for a redraw; SIGWINCH asks for a redraw. One instance at a time.
class TerminalMode {
 public:
  /// Opens /dev/tty, enters raw mode and writes `enter`; `leave` is written (with the cursor shown
  /// and the attributes reset) whenever the terminal is given back. Throws TerminalUnavailable when
  /// there is no controlling terminal or it cannot be set.
  /// A `plain` terminal (one that knows no escape sequences) gets only `enter` and `leave`.
  TerminalMode(std::string enter, std::string leave, bool plain = false);
  /// Gives the terminal back: `leave`, then the settings it had.
  ~TerminalMode();
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;

  /// The terminal, for reading keys and writing the screen.
  [[nodiscard]] int fd() const { return tty_.get(); }
  /// Becomes readable when a resize or a return from a stop wants the screen redrawn.
  [[nodiscard]] int redrawFd() const;
  /// True (once per event) when the terminal has been resized or taken back since the last call;
  /// after a stop, raw mode and `enter` have been restored by then.
  bool takeRedrawRequest();
  /// Replaces the sequence written on entering (after the keyboard probe has chosen its modes).
  void setEnter(std::string enter);
  /// Replaces the sequence written on leaving.
  void setLeave(std::string leave);
  /// From now on the terminal is plain: nothing is written on entering, and only `leave` on leaving.
  void makePlain(std::string leave);
  /// Writes every byte to the terminal; false when it refuses them (it has hung up) or the write
  /// was given up. Stops and resizes are held back meanwhile, so a sequence is never cut in two by
  /// the terminal's return. A terminal that does not read is waited for, but once a stop
  /// (SIGTSTP) or the end (`watchEnd`) has been asked for, for one second more at most: then the
  /// rest is dropped, a redraw is asked for, and the stop happens.
  bool write(std::string_view bytes);
  /// A descriptor that becomes readable when the program is to end (-1 for none), for `write`.
  void watchEnd(int fd);
  /// The terminal's size in cells and, where it tells, in pixels (0 when it does not).
  struct Size {
    int columns = 0;
    int rows = 0;
    int widthPx = 0;
    int heightPx = 0;
  };
  [[nodiscard]] Size size() const;

 private:
  posix::OwnedFd tty_;
  termios saved_{};
  int endFd_ = -1;
  // Once a stop or the end is asked for while the terminal does not read: when writes give up.
  std::optional<std::chrono::steady_clock::time_point> giveUpAt_;
};

}  // namespace zan::platform::term
