// Console output in the window: bytes written at the display's cursor in light grey, as a teletype
// prints them (carriage return, line feed, backspace, tab and bell act; escape sequences are dropped).
#pragma once

#include <cstdint>
#include <string_view>

#include "console/display.h"

namespace zan::console {

class Teletype {
 public:
  /// A teletype printing on `display`.
  explicit Teletype(Display& display);

  /// Prints the bytes (UTF-8 text) at the display's cursor.
  void write(std::string_view bytes);

 private:
  enum class State { Text, Escape, ControlSequence, OperatingSystemCommand, OscEscape, Utf8 };

  void printCharacter(uint8_t character);
  void advanceRow();

  Display& display_;
  State state_ = State::Text;
  uint32_t codePoint_ = 0;
  int utf8Remaining_ = 0;
};

}  // namespace zan::console
