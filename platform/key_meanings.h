// What a key means on the PC keyboard once a host has told which key it is: the bytes of Enter, Esc,
// Tab and Backspace, the scan codes of the keys that type no character, and what Ctrl and Alt do to
// a character key. Every host's key table ends here, so the window and the page type the same.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host.h"

namespace zan::platform {

/// What one key going down (or repeating) amounts to.
struct KeyDown {
  /// The event for the keyboard; none when the host keeps the press for itself (Alt+Enter).
  std::optional<KeyEvent> event;
  /// The press asks the host to switch between full screen and windowed.
  bool toggleFullScreen = false;
};

/// The keys that type no character, the keypad's navigation keys included (its 5 is the centre).
enum class NamedKey {
  Enter,
  Escape,
  Backspace,
  Tab,
  Home,
  Up,
  PgUp,
  Left,
  Centre,
  Right,
  End,
  Down,
  PgDn,
  Ins,
  Del
};

/// The modifiers held with a key, as the PC keyboard tells them apart.
struct HeldModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

/// A press that types nothing.
KeyDown pressAlone();
/// A press that types the character `code`.
KeyDown typedCharacter(uint8_t code);
/// A press that types the extended key `scanCode`.
KeyDown extendedKey(uint8_t scanCode);

/// What a named key gives with `held`: Enter 13 (Ctrl+Enter 10, Alt+Enter the full-screen switch),
/// Esc 27, Tab 9 (Shift+Tab its scan code), Backspace 8 (Ctrl+Backspace 127), the navigation keys
/// their scan codes and Ctrl's variants of them; a press alone where the PC keyboard types nothing
/// (Alt with any of them, Ctrl with Tab, Up, Down, Ins, Del and the centre).
KeyDown namedKeyDown(NamedKey key, HeldModifiers held);

/// F1..F12 (`number` 1..12) with `held`: the key's scan code; Alt wins over Ctrl, Ctrl over Shift.
KeyDown functionKeyDown(int number, HeldModifiers held);

/// A character key with Alt or Ctrl held (AltGr aside, which types the layout's text). Alt wins:
/// with a letter it gives the letter's scan code, with the digit row the position's code
/// (`digitRowPosition` 1..10 for the keys 1..9 and 0; 0 for a key off the digit row). Ctrl gives
/// the control code of `character`, the key's character in the layout (letters in lower case),
/// for a–z, [, \, ], 6 and -. Anything else is a press alone.
KeyDown heldCharacterKeyDown(char character, int digitRowPosition, HeldModifiers held);

}  // namespace zan::platform
