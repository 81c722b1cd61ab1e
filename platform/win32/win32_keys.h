// Turns the window's key messages into the keyboard's: the key's scan code (and extended flag)
// decides what it is, by the shared key table, and WM_CHAR's UTF-16 gives the characters typed.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host.h"
#include "platform/key_press.h"

namespace zan::platform::win32 {

/// One WM_KEYDOWN or WM_SYSKEYDOWN: the scan code and extended flag of its lParam (bits 16–23 and
/// 24), its virtual key, and the character the layout prints on the key (MapVirtualKeyW's
/// MAPVK_VK_TO_CHAR, 0 where there is none).
struct KeyMessage {
  uint8_t scanCode = 0;
  bool extended = false;
  unsigned virtualKey = 0;
  unsigned layoutCharacter = 0;
};

/// The modifiers held with a key: AltGr is the right Alt (which Windows also reports as a Ctrl
/// where the layout has AltGr).
struct HeldModifiers {
  bool shift = false;
  bool ctrl = false;
  bool leftAlt = false;
  bool altGr = false;
};

/// What the key going down does: keys that type no character by the key table, keys that type one
/// a press whose character comes with the WM_CHAR that follows (unless Ctrl or the left Alt is held
/// without AltGr: then the chord's code). Alt+Enter is the full-screen switch.
KeyDown translateKeyDown(const KeyMessage& key, HeldModifiers held);

/// Joins WM_CHAR's UTF-16 units into characters and keeps those with a code page 437 code.
class CharacterInput {
 public:
  /// The keystroke the unit `unit` completes, if any: nothing for a high surrogate (its pair comes
  /// next), a control character (the key's press typed it already), a character without a code
  /// page 437 code, or any character while Ctrl or the left Alt is held without AltGr.
  std::optional<KeyEvent> character(char16_t unit, HeldModifiers held);

 private:
  char16_t highSurrogate_ = 0;
};

}  // namespace zan::platform::win32
