// The keyboard: the type-ahead buffer of keystrokes, the key-press notification and the pending
// break request, fed by the host's key events.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "console/display.h"
#include "platform/host.h"

namespace zan::console {

using platform::Keystroke;

class Keyboard {
 public:
  /// A keyboard reading `host`'s key events; `display` is presented before every wait.
  Keyboard(platform::Host& host, Display& display);

  /// The next waiting keystroke as key text (one byte, or a zero byte and the scan code), taken
  /// from the buffer; the empty text when none waits. Never waits.
  std::string pollKey();
  /// Returns at the next key press after the call began (Shift, Ctrl or Alt alone included). The
  /// keystroke it produces stays in the buffer.
  void waitForKeyPress();

  /// Takes in the key events that have already arrived, without waiting.
  void takeArrivedEvents();
  /// Presents the screen and blocks until the next key event has been taken in. A close, recorded
  /// before or arriving now, ends the program here (ProgramEnd, as "Q" does).
  void awaitKeyEvent();
  /// Presents the screen and blocks until the next key event has been taken in; a close is only
  /// recorded (see closed), for the waits that must finish their own work first.
  void waitForEvent();
  /// The window was closed (or the end of the program requested); the next awaitKeyEvent ends it.
  [[nodiscard]] bool closed() const { return closed_; }
  /// The next keystroke from the buffer, if one waits (arrived events are taken in first).
  std::optional<Keystroke> takeKeystroke();
  /// Discards every keystroke typed so far.
  void discardTypeAhead();

  /// A Ctrl+Break was pressed and has not been acted on yet.
  [[nodiscard]] bool breakPending() const { return breakPending_; }

  /// Sounds the bell.
  void beep() { display_.beep(); }

 private:
  void accept(const platform::KeyEvent& event);

  platform::Host& host_;
  Display& display_;
  std::deque<Keystroke> buffer_;
  uint64_t presses_ = 0;
  bool breakPending_ = false;
  bool closed_ = false;
};

}  // namespace zan::console
