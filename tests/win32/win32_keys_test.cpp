// The window's key messages as the keyboard's events: the same keystrokes the Linux window gives
// for the same keys, by scan code and extended flag, and WM_CHAR's text.
#include "platform/win32/win32_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/key_codes.h"

namespace zan::platform::win32 {
namespace {

// Feeds key-down messages to translateKeyDown and UTF-16 units to CharacterInput, then compares
// the resulting events as short strings. The two halves have to agree on who types a key: a plain
// letter's key-down gives a press without a keystroke and its text comes from the character, while
// Enter or Ctrl+G carries its byte in the press and its character must give nothing. If both sides
// answered, one key would type twice.
constexpr HeldModifiers kNone{};
// The flags are positional: Shift, Ctrl, Alt, AltGr. Reordering the members of HeldModifiers would
// change what the cases hold without a compile error.
constexpr HeldModifiers kShift{true, false, false, false};
constexpr HeldModifiers kCtrl{false, true, false, false};
constexpr HeldModifiers kAlt{false, false, true, false};
// AltGr as Windows reports it where the layout has one: a left Ctrl nobody pressed is not held.
constexpr HeldModifiers kAltGr{false, false, false, true};

// Flattens an event to a string so that a failed comparison prints readably. An empty optional
// gives "none", which differs from "press -", an event that carries no keystroke. Here extended
// picks "scan" or "byte" and is not the message's extended flag: keypad 7 arrives with that flag
// false and still reads "press scan 71".
std::string describe(const std::optional<KeyEvent>& event) {
  if (!event) return "none";
  switch (event->kind) {
    case KeyEvent::Kind::Break:
      return "break";
    case KeyEvent::Kind::Close:
      return "close";
    // Text and Press leave the switch to share the keystroke formatting below; a kind added
    // without its own case would be reported as a press.
    case KeyEvent::Kind::Text:
    case KeyEvent::Kind::Press:
      break;
  }
  const std::string kind = event->kind == KeyEvent::Kind::Text ? "text " : "press ";
  if (!event->keystroke) return kind + "-";
  return kind + (event->keystroke->extended ? "scan " : "byte ") + std::to_string(event->keystroke->code);
}

TEST(Win32Keys, KeysTypeWhatTheLinuxWindowTypes) {
  struct Case {
    const char* what;
    // In order: scan code, extended flag, virtual key, and the character the key has on the
    // layout, 0 where it has none.
    KeyMessage key;
    HeldModifiers held;
    std::string expected;
  };
  // Modifiers can change the code: Left is 0x4B, so 75 alone but 115 with Ctrl, and Alt+1 turns
  // scan code 2 into 120. Ctrl+C must give 3 even when the layout's character is 0x0441, so that
  // character alone cannot decide it.
  const Case cases[] = {
      {"Enter", {0x1C, false, VK_RETURN, '\r'}, kNone, "press byte 13"},
      {"keypad Enter", {0x1C, true, VK_RETURN, '\r'}, kNone, "press byte 13"},
      {"Ctrl+Enter", {0x1C, false, VK_RETURN, '\r'}, kCtrl, "press byte 10"},
      {"Esc", {0x01, false, VK_ESCAPE, 27}, kNone, "press byte 27"},
      {"Backspace", {0x0E, false, VK_BACK, 8}, kNone, "press byte 8"},
      {"Ctrl+Backspace", {0x0E, false, VK_BACK, 8}, kCtrl, "press byte 127"},
      {"Tab", {0x0F, false, VK_TAB, 9}, kNone, "press byte 9"},
      {"Shift+Tab", {0x0F, false, VK_TAB, 9}, kShift, "press scan 15"},
      {"grey Home", {0x47, true, VK_HOME, 0}, kNone, "press scan 71"},
      {"grey Left", {0x4B, true, VK_LEFT, 0}, kNone, "press scan 75"},
      {"Ctrl+grey Left", {0x4B, true, VK_LEFT, 0}, kCtrl, "press scan 115"},
      {"grey Up", {0x48, true, VK_UP, 0}, kNone, "press scan 72"},
      {"grey Ins", {0x52, true, VK_INSERT, 0}, kNone, "press scan 82"},
      {"grey Del", {0x53, true, VK_DELETE, 0}, kNone, "press scan 83"},
      {"Ctrl+End", {0x4F, true, VK_END, 0}, kCtrl, "press scan 117"},
      {"keypad 7 navigating", {0x47, false, VK_HOME, 0}, kNone, "press scan 71"},
      {"keypad 5 navigating", {0x4C, false, VK_CLEAR, 0}, kNone, "press -"},
      {"keypad 7 with NumLock: a digit through WM_CHAR", {0x47, false, VK_NUMPAD7, 0}, kNone, "press -"},
      {"keypad . with NumLock", {0x53, false, VK_DECIMAL, '.'}, kNone, "press -"},
      {"F1", {0x3B, false, VK_F1, 0}, kNone, "press scan 59"},
      {"F10", {0x44, false, VK_F10, 0}, kNone, "press scan 68"},
      {"Shift+F1", {0x3B, false, VK_F1, 0}, kShift, "press scan 84"},
      {"Alt+F10", {0x44, false, VK_F10, 0}, kAlt, "press scan 113"},
      {"F11", {0x57, false, VK_F11, 0}, kNone, "press scan 133"},
      {"Ctrl+F12", {0x58, false, VK_F12, 0}, kCtrl, "press scan 138"},
      {"a letter: its character follows", {0x1E, false, 'A', 'A'}, kShift, "press -"},
      {"Ctrl+G", {0x22, false, 'G', 'G'}, kCtrl, "press byte 7"},
      {"Ctrl+C", {0x2E, false, 'C', 'C'}, kCtrl, "press byte 3"},
      {"Ctrl+[", {0x1A, false, VK_OEM_4, '['}, kCtrl, "press byte 27"},
      {"Alt+X", {0x2D, false, 'X', 'X'}, kAlt, "press scan 45"},
      {"Alt+1", {0x02, false, '1', '1'}, kAlt, "press scan 120"},
      {"Alt+0 on a layout whose key shows another character",
       {0x0B, false, '0', 0xE0},
       kAlt,
       "press scan 129"},
      {"Ctrl+C on a layout without Latin letters", {0x2E, false, 'C', 0x0441}, kCtrl, "press byte 3"},
      {"AltGr+Q types its character", {0x10, false, 'Q', 'Q'}, kAltGr, "press -"},
      {"Ctrl+Break", {0x46, true, VK_CANCEL, 0}, kCtrl, "break"},
      {"Ctrl+Scroll Lock", {0x46, false, VK_SCROLL, 0}, kCtrl, "break"},
      {"Pause alone", {0x45, false, VK_PAUSE, 0}, kNone, "press -"},
      {"Shift alone", {0x2A, false, VK_SHIFT, 0}, kNone, "press -"},
      {"Alt alone", {0x38, false, VK_MENU, 0}, kAlt, "press -"},
  };
  for (const Case& c : cases) {
    const KeyDown down = translateKeyDown(c.key, c.held);
    EXPECT_EQ(describe(down.event), c.expected) << c.what;
    // No row combines Alt with Enter, so none may ask for the full-screen switch.
    EXPECT_FALSE(down.toggleFullScreen) << c.what;
  }
}

TEST(Win32Keys, AltEnterSwitchesFullScreenAndTypesNothing) {
  // Both Enter keys send scan code 0x1C and differ only in the extended flag.
  for (const bool extended : {false, true}) {
    const KeyDown down = translateKeyDown({0x1C, extended, VK_RETURN, '\r'}, kAlt);
    EXPECT_TRUE(down.toggleFullScreen);
    EXPECT_FALSE(down.event);
  }
}

TEST(Win32Keys, CharactersBecomeCodePage437Text) {
  struct Case {
    const char* what;
    // A string rather than one unit, because U+1F600 arrives as two, 0xD83D and 0xDE00.
    std::u16string units;
    HeldModifiers held;
    std::string expected;
  };
  const Case cases[] = {
      {"a letter", u"N", kNone, "text byte 78"},
      {"a character of code page 437", u"\u00E4", kNone, "text byte 132"},
      {"AltGr's character", u"@", kAltGr, "text byte 64"},
      {"a character without a code", u"\u20AC", kNone, "none"},
      {"a pair of surrogates without a code", u"\U0001F600", kNone, "none"},
      {"a control character the key's press typed", u"\r", kNone, "none"},
      {"Ctrl+Backspace's DEL", u"\x7F", kCtrl, "none"},
      {"Ctrl's control code, typed by the key", u"\x07", kCtrl, "none"},
      {"a character with Ctrl held", u"g", kCtrl, "none"},
      {"a character with the left Alt held", u"x", kAlt, "none"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so half a surrogate pair cannot leak into the next one.
    CharacterInput input;
    std::optional<KeyEvent> last;
    // Only the result of the final unit is kept and checked.
    for (const char16_t unit : c.units) last = input.character(unit, c.held);
    EXPECT_EQ(describe(last), c.expected) << c.what;
  }
}

TEST(Win32Keys, ALoneLowSurrogateIsDroppedAndTheNextCharacterStillTypes) {
  // One object takes all three units, since the test is about what it remembers between calls.
  CharacterInput input;
  EXPECT_FALSE(input.character(0xDC00, kNone));
  // A high surrogate with no low one after it: the Z that follows must still come out as 90,
  // neither swallowed nor joined to it.
  EXPECT_EQ(describe(input.character(0xD83D, kNone)), "none");
  EXPECT_EQ(describe(input.character(u'Z', kNone)), "text byte 90");
}

}  // namespace
}  // namespace zan::platform::win32
