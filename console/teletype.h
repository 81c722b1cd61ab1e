// Console output in the window: bytes written at the display's cursor in light grey, as a teletype
// prints them (carriage return, line feed, backspace, tab and bell act; escape sequences are dropped).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/display.h"

namespace zan::console {

class Teletype {
 public:
  /// A teletype printing on `display`.
  explicit Teletype(Display& display);

  /// Prints the bytes (UTF-8 text) at the display's cursor. The display is up to date when it returns,
  /// whatever pieces the bytes come in.
  void write(std::string_view bytes);

 private:
  enum class State { Text, Escape, ControlSequence, OperatingSystemCommand, OscEscape, Utf8 };

  // Takes a byte of an escape or UTF-8 sequence; false when the byte is text to act on.
  bool inSequence(uint8_t byte);
  // Acts on a byte outside any sequence: a control byte, the start of a sequence, or a character.
  void actOnText(uint8_t byte);
  void printCharacter(uint8_t character);
  void advanceRow();
  void settleScrolls();

  // Line ends at the bottom of the text window are settled together at the end of a write: the
  // lines printed meanwhile wait here (the last ones that will still be visible, as text, since a
  // teletype only ever prints light grey glyphs on them), so a flood of output costs one scroll of
  // the raster a write instead of one a line.
  static constexpr int kWindowRows = Display::kTextWindowLastRow;
  using PendingLine = std::array<uint8_t, Display::kColumns>;

  Display& display_;
  int pendingScrolls_ = 0;
  std::array<PendingLine, kWindowRows> pendingLines_{};
  State state_ = State::Text;
  uint32_t codePoint_ = 0;
  int utf8Remaining_ = 0;
};

}  // namespace zan::console
