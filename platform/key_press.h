// What a key press types, by the key and the modifiers held with it. The window's translator, the
// terminal's decoder and the page's key table all go through these, so that a key types the same
// keystroke in each.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host.h"

namespace zan::platform {

/// The modifiers that change what a key types (AltGr is not among them: it changes the character).
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

/// The keys that are known by what they do rather than by a character they show.
enum class NamedKey {
  Enter,
  Escape,
  Backspace,
  Tab,
  Home,
  Up,
  PgUp,
  Left,
  Centre,  ///< the keypad's 5 without NumLock
  Right,
  End,
  Down,
  PgDn,
  Ins,
  Del,
  Pause,
  ScrollLock,
};

/// A press that types nothing (a modifier alone, a key or chord without a code).
KeyEvent pressOnly();
/// A press that types the character byte `code`.
KeyEvent typedCharacter(uint8_t code);
/// A press that types the extended key `scanCode`.
KeyEvent extendedKey(uint8_t scanCode);

/// What a named key types with `modifiers`: Enter 13 (Ctrl: 10), Esc 27, Backspace 8 (Ctrl: 127),
/// Tab 9 (Shift: Shift+Tab); the editing and arrow keys their scan codes, six of them with a Ctrl
/// code; Ctrl with Pause or Scroll Lock is the break request. Alt with any of them types nothing.
KeyEvent namedKeyPress(NamedKey key, KeyModifiers modifiers);

/// What one key going down (or repeating) amounts to where the screen can switch to full screen
/// (the window, the page).
struct KeyDown {
  /// The event for the keyboard; none when the host keeps the press for itself (Alt+Enter).
  std::optional<KeyEvent> event;
  /// The press asks the host to switch between full screen and windowed.
  bool toggleFullScreen = false;
};

/// `event` as a key down that leaves the screen as it is.
KeyDown asKeyDown(const KeyEvent& event);

/// A named key going down where the screen can switch to full screen: Alt+Enter is the switch,
/// which the host keeps for itself; any other is what namedKeyPress gives.
KeyDown namedKeyDown(NamedKey key, KeyModifiers modifiers);

/// F1..F12 (`number` 1 to 12) with `modifiers`; Alt wins over Ctrl and Ctrl over Shift.
KeyEvent functionKeyPress(int number, KeyModifiers modifiers);

/// A key of the main block held with Alt or Ctrl (Alt wins): `key` is the character the key shows
/// (a US layout's where the layout's own is not ASCII, 0 where there is none), `digitRowDigit` the
/// digit ('1'..'9', '0') of the key's place when it is on the digit row. Alt with a letter or a
/// digit-row key gives its scan code; Ctrl with a letter, [ \ ] 6 or - its control byte; anything
/// else types nothing. Without Alt and Ctrl it types nothing either: the key types through its text.
KeyEvent chordPress(char key, std::optional<char> digitRowDigit, KeyModifiers modifiers);

/// The control byte Ctrl gives with the key showing `key` (a letter, [ \ ] 6 or -), if any.
std::optional<uint8_t> controlCode(char key);

}  // namespace zan::platform
