// The page's key table: the browser's code, key and modifiers give the keystrokes the window gives
// for the same key, and the page keeps from the browser exactly the keys that type something.
#include "platform/web/browser_keys.h"

#include <gtest/gtest.h>

#include "tests/support/expected_key_down.h"

namespace zan::platform::web {
namespace {

using testing::breakRequest;
using testing::fullScreen;
using testing::pressOnly;
using testing::scan;
using testing::typed;

// The modifiers of a case: Shift, Ctrl, Alt, AltGraph, the system key.
enum Held : unsigned { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4, kAltGraph = 8, kMeta = 16 };

// The braces fill BrowserKey by position, so the order here must follow its members: code, key,
// Shift, Ctrl, Alt, AltGraph, system key. The Held values are single bits and combine with |;
// kCtrl | kAlt | kAltGraph is 14 and sets those three flags while Shift and the system key stay
// false.
BrowserKey browserKey(const char* code, const char* key, unsigned held) {
  return {code,
          key,
          (held & kShift) != 0,
          (held & kCtrl) != 0,
          (held & kAlt) != 0,
          (held & kAltGraph) != 0,
          (held & kMeta) != 0};
}

// One row of a table: `code` is the key's place on the keyboard, `key` is what the browser says it
// gives under the current layout, in UTF-8. The two differ on purpose in the rows for French,
// German and Cyrillic layouts.
struct KeyCase {
  const char* name;
  const char* code;
  const char* key;
  unsigned held;
  // Read twice by expectKey: as the keystroke that must come out, and, through its `what`, as the
  // answer to whether the page keeps the key.
  testing::ExpectedKeyDown expected;
};

// Translates the key once and hands the same KeyDown to both checks, so that pageKeepsKey is
// tested on the translation it would really be given.
void expectKey(const KeyCase& c) {
  // Every row fails at the same source lines, so the trace is what tells them apart. It ends with
  // this call and does not carry over to the next row.
  SCOPED_TRACE(c.name);
  const BrowserKey key = browserKey(c.code, c.key, c.held);
  const KeyDown down = translateBrowserKey(key);
  testing::expectKeyDown(down, c.expected);
  // The page keeps from the browser exactly the keys that type something, and the two that would
  // leave the page.
  const bool leavesPage =
      (c.held & (kAlt | kAltGraph | kMeta)) == kAlt &&
      (std::string_view(c.code) == "ArrowLeft" || std::string_view(c.code) == "ArrowRight");
  // A row that expects a bare press must be left to the browser, except Alt+Left and Alt+Right.
  // The mask 28 drops Shift and Ctrl: Alt+Shift+Left is 5, 5 & 28 is 4, which equals kAlt, so it
  // is kept although it types nothing. Alt+Up expects a press too, but is no such arrow and stays
  // with the browser.
  EXPECT_EQ(pageKeepsKey(key, down), leavesPage || c.expected.what != testing::ExpectedKeyDown::What::Press);
}

// What is typed follows `key` and not `code`: Digit2 gives 130 when the layout shows é there. The
// UTF-8 text has to be decoded first, as \xC3\xA9 is one character, and then looked up in code
// page 437, where é is 130, ß 225 and £ 156. A character outside that page gives only a press.
TEST(BrowserKeysTest, TypedCharactersComeFromTheKeyInCodePage437) {
  // AltGr must be looked at before Ctrl and Alt. Some systems report it with both, and then
  // AltGr+q would otherwise end as Alt+q (scan code 16) or Ctrl+q (17) instead of @. The last rows
  // hold names such as Dead and Process, which are words and not characters, so their first
  // letters must not be typed.
  const KeyCase cases[] = {
      {"a", "KeyA", "a", kNone, typed('a')},
      {"Shift+a", "KeyA", "A", kShift, typed('A')},
      {"7", "Digit7", "7", kNone, typed('7')},
      {"Shift+7 on a US layout", "Digit7", "&", kShift, typed('&')},
      {"space", "Space", " ", kNone, typed(' ')},
      {"comma", "Comma", ",", kNone, typed(',')},
      {"French layout: the key typing é", "Digit2", "\xC3\xA9", kNone, typed(130)},
      {"German layout: ß", "Minus", "\xC3\x9F", kNone, typed(225)},
      {"£", "Digit3", "\xC2\xA3", kShift, typed(156)},
      {"AltGr+q on a German layout", "KeyQ", "@", kAltGraph, typed('@')},
      {"AltGr reported as Ctrl+Alt too", "KeyQ", "@", kCtrl | kAlt | kAltGraph, typed('@')},
      {"keypad 7 with NumLock", "Numpad7", "7", kNone, typed('7')},
      {"keypad minus", "NumpadSubtract", "-", kNone, typed('-')},
      {"a Cyrillic layout's letter has no code", "KeyF", "\xD0\xB0", kNone, pressOnly()},
      {"€ has no code", "KeyE", "\xE2\x82\xAC", kAltGraph, pressOnly()},
      {"a dead key", "BracketLeft", "Dead", kNone, pressOnly()},
      {"an input method composing", "KeyK", "Process", kNone, pressOnly()},
      {"a key the browser cannot name", "IntlRo", "Unidentified", kNone, pressOnly()},
  };
  for (const KeyCase& c : cases) expectKey(c);
}

// A modifier's own key arrives with its flag already set, hence kShift in the row for Shift
// itself. Pause and ScrollLock belong here only without Ctrl; with it they are break requests, and
// Shift alone does not make them so.
TEST(BrowserKeysTest, ModifiersAndLockKeysAloneArePresses) {
  const KeyCase cases[] = {
      {"left Shift", "ShiftLeft", "Shift", kShift, pressOnly()},
      {"right Shift", "ShiftRight", "Shift", kShift, pressOnly()},
      {"left Ctrl", "ControlLeft", "Control", kCtrl, pressOnly()},
      {"left Alt", "AltLeft", "Alt", kAlt, pressOnly()},
      {"AltGr", "AltRight", "AltGraph", kAltGraph, pressOnly()},
      {"CapsLock", "CapsLock", "CapsLock", kNone, pressOnly()},
      {"NumLock", "NumLock", "NumLock", kNone, pressOnly()},
      {"Pause alone", "Pause", "Pause", kNone, pressOnly()},
      {"ScrollLock alone", "ScrollLock", "ScrollLock", kNone, pressOnly()},
      {"Shift+Pause", "Pause", "Pause", kShift, pressOnly()},
      {"the system key", "MetaLeft", "Meta", kMeta, pressOnly()},
  };
  for (const KeyCase& c : cases) expectKey(c);
}

// For letters and brackets the code is the character's low five bits: M is 77, 77 & 31 is 13, and
// [ is 91, which gives 27. The digit 6 and the minus do not fit that (54 & 31 is 22), so their 30
// and 31 are cases of their own, equal to what ^ and _ would give.
TEST(BrowserKeysTest, CtrlWithALetterOrBracketGivesItsControlCode) {
  // The character shown goes before the key's place: the French KeyQ showing a gives 1, not 17,
  // and Digit6 showing - gives 31, not 30. Only where the character has no control code, as with
  // the Cyrillic letter on KeyC or ü on BracketLeft, does `code` decide. It also tells the digit
  // row's 6 from the keypad's, which types nothing.
  const KeyCase cases[] = {
      {"Ctrl+a", "KeyA", "a", kCtrl, typed(1)},
      {"Ctrl+c", "KeyC", "c", kCtrl, typed(3)},
      {"Ctrl+h", "KeyH", "h", kCtrl, typed(8)},
      {"Ctrl+Shift+m", "KeyM", "M", kCtrl | kShift, typed(13)},
      {"Ctrl+r", "KeyR", "r", kCtrl, typed(18)},
      {"Ctrl+z", "KeyZ", "z", kCtrl, typed(26)},
      {"Ctrl+[", "BracketLeft", "[", kCtrl, typed(27)},
      {"Ctrl+\\", "Backslash", "\\", kCtrl, typed(28)},
      {"Ctrl+]", "BracketRight", "]", kCtrl, typed(29)},
      {"Ctrl+6", "Digit6", "6", kCtrl, typed(30)},
      {"Ctrl+Shift+6, which the browser calls ^", "Digit6", "^", kCtrl | kShift, typed(30)},
      {"Ctrl+-", "Minus", "-", kCtrl, typed(31)},
      {"Ctrl+Shift+-, which the browser calls _", "Minus", "_", kCtrl | kShift, typed(31)},
      {"Ctrl+1 types nothing", "Digit1", "1", kCtrl, pressOnly()},
      {"Ctrl+comma types nothing", "Comma", ",", kCtrl, pressOnly()},
      {"Ctrl+space types nothing", "Space", " ", kCtrl, pressOnly()},
      {"Ctrl with the keypad's 6 types nothing", "Numpad6", "6", kCtrl, pressOnly()},
      {"French layout: Ctrl with the key showing a", "KeyQ", "a", kCtrl, typed(1)},
      {"French layout: Ctrl with the key showing -", "Digit6", "-", kCtrl, typed(31)},
      {"Cyrillic layout: Ctrl with the C key", "KeyC", "\xD1\x81", kCtrl, typed(3)},
      {"German layout: Ctrl with the key showing ü", "BracketLeft", "\xC3\xBC", kCtrl, typed(27)},
  };
  for (const KeyCase& c : cases) expectKey(c);
}

// Letters give their scan code on the PC keyboard, which runs along the rows and not the alphabet:
// q is 16, a 30, z 44. Digits run from 120 in the order of the keys, so 5 is 120 + 4 = 124 and 0,
// which stands after 9, is 129.
TEST(BrowserKeysTest, AltWithALetterOrDigitGivesItsScanCode) {
  // Alt changes what some layouts report, so a key showing &, å or a Cyrillic letter is found by
  // `code`: Digit1 still gives 120 and KeyA 30. With Ctrl held as well the result is x's scan code
  // 45, not its control code 24.
  const KeyCase cases[] = {
      {"Alt+q", "KeyQ", "q", kAlt, scan(16)},
      {"Alt+a", "KeyA", "a", kAlt, scan(30)},
      {"Alt+Shift+e", "KeyE", "E", kAlt | kShift, scan(18)},
      {"Alt+m", "KeyM", "m", kAlt, scan(50)},
      {"Alt+z", "KeyZ", "z", kAlt, scan(44)},
      {"Ctrl+Alt+x: Alt wins", "KeyX", "x", kCtrl | kAlt, scan(45)},
      {"Alt+1", "Digit1", "1", kAlt, scan(120)},
      {"Alt+5", "Digit5", "5", kAlt, scan(124)},
      {"Alt+9", "Digit9", "9", kAlt, scan(128)},
      {"Alt+0", "Digit0", "0", kAlt, scan(129)},
      {"French layout: Alt with the digit-row key showing &", "Digit1", "&", kAlt, scan(120)},
      {"Cyrillic layout: Alt with the F key", "KeyF", "\xD0\xB0", kAlt, scan(33)},
      {"a Mac's Option+a, which the browser calls å", "KeyA", "\xC3\xA5", kAlt, scan(30)},
      {"Alt+comma types nothing", "Comma", ",", kAlt, pressOnly()},
  };
  for (const KeyCase& c : cases) expectKey(c);
}

// Both Enter keys report the same `key`, so they must agree under each modifier tested. Shift
// changes Tab alone, which then gives a scan code instead of a byte. Ctrl+Tab expects a bare
// press, which also means that the page leaves it to the browser.
TEST(BrowserKeysTest, EnterEscTabAndBackspaceGiveTheirBytes) {
  const KeyCase cases[] = {
      {"Enter", "Enter", "Enter", kNone, typed(13)},
      {"keypad Enter", "NumpadEnter", "Enter", kNone, typed(13)},
      {"Shift+Enter", "Enter", "Enter", kShift, typed(13)},
      {"Ctrl+Enter is a line feed", "Enter", "Enter", kCtrl, typed(10)},
      {"Esc", "Escape", "Escape", kNone, typed(27)},
      {"Tab", "Tab", "Tab", kNone, typed(9)},
      {"Shift+Tab", "Tab", "Tab", kShift, scan(15)},
      {"Ctrl+Tab types nothing", "Tab", "Tab", kCtrl, pressOnly()},
      {"Backspace", "Backspace", "Backspace", kNone, typed(8)},
      {"Ctrl+Backspace", "Backspace", "Backspace", kCtrl, typed(127)},
      {"Alt+Enter", "Enter", "Enter", kAlt, fullScreen()},
      {"Alt+keypad Enter", "NumpadEnter", "Enter", kAlt, fullScreen()},
  };
  for (const KeyCase& c : cases) expectKey(c);
}

// The Ctrl codes have no fixed distance from the plain ones: Left goes from 75 to 115, Right from
// 77 to 116, but Home from 71 to 119 and PgUp from 73 to 132. Each pair therefore needs its own
// row. Shift makes no difference to Home, and a key without a Ctrl variant here, such as Up, gives
// a press and not its plain code.
TEST(BrowserKeysTest, NavigationKeysGiveScanCodesWithCtrlVariants) {
  const KeyCase cases[] = {
      {"Home", "Home", "Home", kNone, scan(71)},
      {"Up", "ArrowUp", "ArrowUp", kNone, scan(72)},
      {"PgUp", "PageUp", "PageUp", kNone, scan(73)},
      {"Left", "ArrowLeft", "ArrowLeft", kNone, scan(75)},
      {"Right", "ArrowRight", "ArrowRight", kNone, scan(77)},
      {"End", "End", "End", kNone, scan(79)},
      {"Down", "ArrowDown", "ArrowDown", kNone, scan(80)},
      {"PgDn", "PageDown", "PageDown", kNone, scan(81)},
      {"Ins", "Insert", "Insert", kNone, scan(82)},
      {"Del", "Delete", "Delete", kNone, scan(83)},
      {"Shift+Home", "Home", "Home", kShift, scan(71)},
      {"Ctrl+Left", "ArrowLeft", "ArrowLeft", kCtrl, scan(115)},
      {"Ctrl+Right", "ArrowRight", "ArrowRight", kCtrl, scan(116)},
      {"Ctrl+End", "End", "End", kCtrl, scan(117)},
      {"Ctrl+PgDn", "PageDown", "PageDown", kCtrl, scan(118)},
      {"Ctrl+Home", "Home", "Home", kCtrl, scan(119)},
      {"Ctrl+PgUp", "PageUp", "PageUp", kCtrl, scan(132)},
      {"Ctrl+Up types nothing", "ArrowUp", "ArrowUp", kCtrl, pressOnly()},
      {"Ctrl+Del types nothing", "Delete", "Delete", kCtrl, pressOnly()},
      {"Alt+Left types nothing", "ArrowLeft", "ArrowLeft", kAlt, pressOnly()},
      {"Alt+Right types nothing", "ArrowRight", "ArrowRight", kAlt, pressOnly()},
      {"Alt+Shift+Left types nothing", "ArrowLeft", "ArrowLeft", kAlt | kShift, pressOnly()},
      {"Alt+Up types nothing and is the browser's", "ArrowUp", "ArrowUp", kAlt, pressOnly()},
      {"AltGr+Left is the browser's", "ArrowLeft", "ArrowLeft", kAltGraph, scan(75)},
  };
  for (const KeyCase& c : cases) expectKey(c);
}

// NumLock is never passed in; it shows only in `key`. Numpad7 with "7" types a 7 in the first
// test, and with "Home" it gives 71 here. A translation that looked at `code` alone could not tell
// the two apart. Ctrl then picks the same variant as on the navigation keys, 115 for Left.
TEST(BrowserKeysTest, KeypadActsAsTheNavigationKeysWhereTheBrowserSaysSo) {
  const KeyCase cases[] = {
      {"keypad 7", "Numpad7", "Home", kNone, scan(71)},
      {"keypad 8", "Numpad8", "ArrowUp", kNone, scan(72)},
      {"keypad 9", "Numpad9", "PageUp", kNone, scan(73)},
      {"keypad 4", "Numpad4", "ArrowLeft", kNone, scan(75)},
      {"keypad 5 types nothing", "Numpad5", "Clear", kNone, pressOnly()},
      {"keypad 6", "Numpad6", "ArrowRight", kNone, scan(77)},
      {"keypad 1", "Numpad1", "End", kNone, scan(79)},
      {"keypad 2", "Numpad2", "ArrowDown", kNone, scan(80)},
      {"keypad 3", "Numpad3", "PageDown", kNone, scan(81)},
      {"keypad 0", "Numpad0", "Insert", kNone, scan(82)},
      {"keypad point", "NumpadDecimal", "Delete", kNone, scan(83)},
      {"Ctrl+keypad 4", "Numpad4", "ArrowLeft", kCtrl, scan(115)},
      {"Shift+keypad 7 with NumLock", "Numpad7", "Home", kShift, scan(71)},
  };
  for (const KeyCase& c : cases) expectKey(c);
}

// F1 to F10 run in four blocks of ten, starting at 59 plain, 84 with Shift, 94 with Ctrl and 104
// with Alt, so Ctrl+F10 is 94 + 9 = 103. F11 and F12 do not continue them: they have pairs from
// 133 on, one pair for each modifier in the same order. When several are held, Alt goes before
// Ctrl and Ctrl before Shift.
TEST(BrowserKeysTest, FunctionKeysWithModifiersGiveTheirScanCodes) {
  const KeyCase cases[] = {
      {"F1", "F1", "F1", kNone, scan(59)},
      {"F5", "F5", "F5", kNone, scan(63)},
      {"F10", "F10", "F10", kNone, scan(68)},
      {"F11", "F11", "F11", kNone, scan(133)},
      {"F12", "F12", "F12", kNone, scan(134)},
      {"Shift+F1", "F1", "F1", kShift, scan(84)},
      {"Shift+F10", "F10", "F10", kShift, scan(93)},
      {"Ctrl+F1", "F1", "F1", kCtrl, scan(94)},
      {"Ctrl+F10", "F10", "F10", kCtrl, scan(103)},
      {"Alt+F1", "F1", "F1", kAlt, scan(104)},
      {"Alt+F10", "F10", "F10", kAlt, scan(113)},
      {"Shift+F11", "F11", "F11", kShift, scan(135)},
      {"Shift+F12", "F12", "F12", kShift, scan(136)},
      {"Ctrl+F11", "F11", "F11", kCtrl, scan(137)},
      {"Ctrl+F12", "F12", "F12", kCtrl, scan(138)},
      {"Alt+F11", "F11", "F11", kAlt, scan(139)},
      {"Alt+F12", "F12", "F12", kAlt, scan(140)},
      {"Ctrl+Shift+F2: Ctrl wins", "F2", "F2", kCtrl | kShift, scan(95)},
      {"Ctrl+Alt+F2: Alt wins", "F2", "F2", kCtrl | kAlt, scan(105)},
      {"F13, which the PC keyboard lacks", "F13", "F13", kNone, pressOnly()},
  };
  for (const KeyCase& c : cases) expectKey(c);
}

// With Ctrl held the browser may rename Pause to Cancel while `code` stays Pause, so both names
// must lead to the request. Shift held as well changes nothing.
TEST(BrowserKeysTest, CtrlPauseAndCtrlScrollLockAreBreakRequests) {
  const KeyCase cases[] = {
      {"Ctrl+Pause, which the browser calls Cancel", "Pause", "Cancel", kCtrl, breakRequest()},
      {"Ctrl+ScrollLock", "ScrollLock", "ScrollLock", kCtrl, breakRequest()},
      {"Ctrl+Shift+Pause", "Pause", "Cancel", kCtrl | kShift, breakRequest()},
  };
  for (const KeyCase& c : cases) expectKey(c);
}

// The system key has to be checked before everything else. Without that, Command+r would type an
// r, Command+Shift+Tab would give 15 and Windows+F5 63, and the page would take those shortcuts
// away from the browser.
TEST(BrowserKeysTest, TheSystemKeysCombinationsAreTheBrowsers) {
  const KeyCase cases[] = {
      {"Command+r", "KeyR", "r", kMeta, pressOnly()},
      {"Command+Shift+Tab", "Tab", "Tab", kMeta | kShift, pressOnly()},
      {"Windows+F5", "F5", "F5", kMeta, pressOnly()},
  };
  for (const KeyCase& c : cases) expectKey(c);
}

// The modifiers must match exactly: one more than the chord names, be it Ctrl on Shift+Insert or
// Alt on Ctrl+Shift+V, gives None. As with the control codes, the letter shown goes first, so KeyZ
// showing Y copies, and `code` serves where the layout shows no Latin letter.
TEST(BrowserKeysTest, ClipboardChordsAreShiftInsertCtrlShiftVAndCtrlShiftY) {
  // Separate from KeyCase because the answer is a ClipboardChord and not a keystroke; pageKeepsKey
  // is not asked here.
  struct ChordCase {
    const char* name;
    const char* code;
    const char* key;
    unsigned held;
    ClipboardChord expected;
  };
  const ChordCase cases[] = {
      {"Ctrl+Shift+V", "KeyV", "V", kCtrl | kShift, ClipboardChord::Paste},
      {"Shift+Insert", "Insert", "Insert", kShift, ClipboardChord::Paste},
      {"Ctrl+Shift+Y", "KeyY", "Y", kCtrl | kShift, ClipboardChord::Copy},
      {"German layout: Ctrl+Shift on the key showing Y", "KeyZ", "Y", kCtrl | kShift, ClipboardChord::Copy},
      {"Cyrillic layout: Ctrl+Shift on the V key", "KeyV", "\xD0\x9C", kCtrl | kShift, ClipboardChord::Paste},
      {"Ctrl+V stays the calculator's", "KeyV", "v", kCtrl, ClipboardChord::None},
      {"Ctrl+C stays the calculator's", "KeyC", "c", kCtrl, ClipboardChord::None},
      {"Ctrl+Shift+C is the browser's inspector", "KeyC", "C", kCtrl | kShift, ClipboardChord::None},
      {"Insert alone", "Insert", "Insert", kNone, ClipboardChord::None},
      {"Ctrl+Shift+Insert", "Insert", "Insert", kCtrl | kShift, ClipboardChord::None},
      {"Shift+V types V", "KeyV", "V", kShift, ClipboardChord::None},
      {"Ctrl+Alt+Shift+V", "KeyV", "V", kCtrl | kAlt | kShift, ClipboardChord::None},
      {"AltGr+Shift+Insert", "Insert", "Insert", kAltGraph | kShift, ClipboardChord::None},
      {"Command+Shift+V", "KeyV", "V", kMeta | kCtrl | kShift, ClipboardChord::None},
  };
  for (const ChordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The chord is found from the key alone, without a KeyDown. Ctrl+Shift with a letter has a
    // control code too, as Ctrl+Shift+m shows above, so the translation by itself does not reveal
    // that a chord was pressed.
    EXPECT_EQ(clipboardChord(browserKey(c.code, c.key, c.held)), c.expected);
  }
}

}  // namespace
}  // namespace zan::platform::web
