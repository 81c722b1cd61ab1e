// The window's key translation: presses, control and Alt codes, scan codes, text and Ctrl+Break.
#include "platform/sdl/key_translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/expected_key_down.h"

namespace zan::platform::sdl {
namespace {

using testing::breakRequest;
using testing::fullScreen;
using testing::pressOnly;
using testing::scan;
using testing::typed;

// One table row: the three arguments of keyDown in call order and the answer it must give. The
// name is there for failure messages and takes no part in the check.
struct KeyCase {
  const char* name;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  uint16_t modifiers;
  testing::ExpectedKeyDown expected;
};

// Builds a new translator for the row. A translator remembers the modifiers of its latest key
// event, so sharing one would let a row depend on those before it. The qualified call hands the
// comparison to the shared support helper.
void expectKeyDown(const KeyCase& c) {
  // The trace lasts until this function returns, so a mismatch found inside the helper still names
  // its row.
  SCOPED_TRACE(c.name);
  KeyTranslator translator;
  testing::expectKeyDown(translator.keyDown(c.scancode, c.keycode, c.modifiers), c.expected);
}

constexpr uint16_t kNone = KMOD_NONE;
// The short names stand for the left-hand keys. Rows that need the right-hand one spell out
// KMOD_RSHIFT or KMOD_RCTRL, which must work the same way.
constexpr uint16_t kShift = KMOD_LSHIFT;
constexpr uint16_t kCtrl = KMOD_LCTRL;
// Left and right Alt are kept apart because letters treat them differently: left Alt with q gives
// scan code 16, while right Alt with q leaves the character to text input.
constexpr uint16_t kAlt = KMOD_LALT;
constexpr uint16_t kAltGr = KMOD_RALT;
// NumLock is reported as a modifier bit, so it shows whether the lock is on, not that its key is
// held down.
constexpr uint16_t kNum = KMOD_NUM;

// These keys must carry no keystroke, because their character arrives separately through
// textInput; a code here as well would type it twice. AltGr belongs here since layouts use it to
// type characters, and the pair of left Ctrl and right Alt counts as AltGr: q must not become
// control code 17. A keypad digit is text when exactly one of NumLock and Shift is active. The
// keycode 0xE9 is é itself, as SDL uses the Unicode value for printable keys.
TEST(KeyTranslatorTest, KeysThatTypeThroughTextGiveAPressWithoutKeystroke) {
  const KeyCase cases[] = {
      {"a", SDL_SCANCODE_A, SDLK_a, kNone, pressOnly()},
      {"Shift+a", SDL_SCANCODE_A, SDLK_a, kShift, pressOnly()},
      {"CapsLock on, a", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, pressOnly()},
      {"7", SDL_SCANCODE_7, SDLK_7, kNone, pressOnly()},
      {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, kNone, pressOnly()},
      {"comma", SDL_SCANCODE_COMMA, SDLK_COMMA, kNone, pressOnly()},
      {"AltGr+q", SDL_SCANCODE_Q, SDLK_q, kAltGr, pressOnly()},
      {"AltGr as Ctrl+right Alt, q", SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_RALT, pressOnly()},
      {"Mode switch + 7", SDL_SCANCODE_7, SDLK_7, KMOD_MODE, pressOnly()},
      {"keypad 7 with NumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, kNum, pressOnly()},
      {"Shift+keypad 7 without NumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, kShift, pressOnly()},
      {"keypad minus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, kNone, pressOnly()},
      {"French layout: the key typing é", SDL_SCANCODE_2, 0xE9, kNone, pressOnly()},
      {"a dead key", SDL_SCANCODE_LEFTBRACKET, SDLK_CARET, kNone, pressOnly()},
  };
  for (const KeyCase& c : cases) expectKeyDown(c);
}

// Several rows carry the bit of the very key being pressed, such as KMOD_LCTRL with left Ctrl, and
// that bit must not turn the press into a keystroke. Pause and ScrollLock stay plain presses here,
// even with Shift; they need Ctrl to become a break request.
TEST(KeyTranslatorTest, ModifiersAndLockKeysAloneArePresses) {
  const KeyCase cases[] = {
      {"left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, pressOnly()},
      {"right Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, pressOnly()},
      {"left Ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, pressOnly()},
      {"right Ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, pressOnly()},
      {"left Alt", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, pressOnly()},
      {"right Alt", SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, pressOnly()},
      {"CapsLock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS, pressOnly()},
      {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, kNum, pressOnly()},
      {"Pause alone", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kNone, pressOnly()},
      {"ScrollLock alone", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, kNone, pressOnly()},
      {"Shift+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kShift, pressOnly()},
  };
  for (const KeyCase& c : cases) expectKeyDown(c);
}

TEST(KeyTranslatorTest, CtrlWithALetterOrBracketGivesItsControlCode) {
  const KeyCase cases[] = {
      {"Ctrl+a", SDL_SCANCODE_A, SDLK_a, kCtrl, typed(1)},
      {"Ctrl+c", SDL_SCANCODE_C, SDLK_c, kCtrl, typed(3)},
      {"right Ctrl+h", SDL_SCANCODE_H, SDLK_h, KMOD_RCTRL, typed(8)},
      {"Ctrl+Shift+m", SDL_SCANCODE_M, SDLK_m, kCtrl | kShift, typed(13)},
      {"Ctrl+z", SDL_SCANCODE_Z, SDLK_z, kCtrl, typed(26)},
      {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, kCtrl, typed(27)},
      {"Ctrl+\\", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, kCtrl, typed(28)},
      {"Ctrl+]", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, kCtrl, typed(29)},
      {"Ctrl+6", SDL_SCANCODE_6, SDLK_6, kCtrl, typed(30)},
      {"Ctrl+Shift+6", SDL_SCANCODE_6, SDLK_6, kCtrl | kShift, typed(30)},
      {"Ctrl+-", SDL_SCANCODE_MINUS, SDLK_MINUS, kCtrl, typed(31)},
      {"Ctrl+1 types nothing", SDL_SCANCODE_1, SDLK_1, kCtrl, pressOnly()},
      {"Ctrl+comma types nothing", SDL_SCANCODE_COMMA, SDLK_COMMA, kCtrl, pressOnly()},
      {"French layout: Ctrl with the key showing a", SDL_SCANCODE_Q, SDLK_a, kCtrl, typed(1)},
      {"Cyrillic layout: Ctrl with the C key", SDL_SCANCODE_C, 0x0441, kCtrl, typed(3)},
      {"German layout: Ctrl with the key showing ü", SDL_SCANCODE_LEFTBRACKET, 0xFC, kCtrl, typed(27)},
  };
  for (const KeyCase& c : cases) expectKeyDown(c);
}

// Letter codes count along the keyboard rows, from q = 16, a = 30 and z = 44, so m is 44 + 6 = 50
// and f is 30 + 3 = 33. Digits run from 120 for 1 to 128 for 9, with 0 last at 129. Where the
// layout shows something else, the position decides: & on the key of digit 1 still gives 120. With
// Ctrl held too, x gives its Alt code 45 and not control code 24.
TEST(KeyTranslatorTest, LeftAltWithALetterOrDigitGivesItsScanCode) {
  const KeyCase cases[] = {
      {"Alt+q", SDL_SCANCODE_Q, SDLK_q, kAlt, scan(16)},
      {"Alt+a", SDL_SCANCODE_A, SDLK_a, kAlt, scan(30)},
      {"Alt+Shift+e", SDL_SCANCODE_E, SDLK_e, kAlt | kShift, scan(18)},
      {"Alt+m", SDL_SCANCODE_M, SDLK_m, kAlt, scan(50)},
      {"Alt+z", SDL_SCANCODE_Z, SDLK_z, kAlt, scan(44)},
      {"Ctrl+Alt+x: Alt wins", SDL_SCANCODE_X, SDLK_x, kCtrl | kAlt, scan(45)},
      {"Alt+1", SDL_SCANCODE_1, SDLK_1, kAlt, scan(120)},
      {"Alt+5", SDL_SCANCODE_5, SDLK_5, kAlt, scan(124)},
      {"Alt+9", SDL_SCANCODE_9, SDLK_9, kAlt, scan(128)},
      {"Alt+0", SDL_SCANCODE_0, SDLK_0, kAlt, scan(129)},
      {"French layout: Alt with the digit-row key showing &", SDL_SCANCODE_1, SDLK_AMPERSAND, kAlt,
       scan(120)},
      {"Cyrillic layout: Alt with the F key", SDL_SCANCODE_F, 0x0430, kAlt, scan(33)},
      {"Alt+comma types nothing", SDL_SCANCODE_COMMA, SDLK_COMMA, kAlt, pressOnly()},
  };
  for (const KeyCase& c : cases) expectKeyDown(c);
}

// The chord is worked out by a free function from its arguments alone, so no translator is needed.
// Insert goes by its own key: keypad 0 with Shift does not paste, although without NumLock that
// key otherwise acts as Ins. V and C go by the layout's letter. An extra Ctrl, Alt, AltGr or
// Windows key cancels the chord, and Ctrl+C without Shift is no chord, which leaves it free to
// type code 3.
TEST(KeyTranslatorTest, OnlyTheClipboardChordsPasteOrCopy) {
  constexpr uint16_t kCtrlShift = KMOD_LCTRL | KMOD_LSHIFT;
  // Lock bits stay in the modifiers for as long as the lock is on. They have to be masked out
  // before the held keys are compared, or Shift+Insert would stop pasting once NumLock is on.
  constexpr uint16_t kCapsAndNum = KMOD_CAPS | KMOD_NUM;
  const struct {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    uint16_t modifiers;
    ClipboardChord expected;
  } cases[] = {
      {"Shift+Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, kShift, ClipboardChord::PasteClipboard},
      {"right Shift+Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_RSHIFT, ClipboardChord::PasteClipboard},
      {"Shift+Insert with the lock keys on", SDL_SCANCODE_INSERT, SDLK_INSERT, kShift | kCapsAndNum,
       ClipboardChord::PasteClipboard},
      {"Ctrl+Shift+V", SDL_SCANCODE_V, SDLK_v, kCtrlShift, ClipboardChord::PasteClipboard},
      {"Ctrl+Shift+C", SDL_SCANCODE_C, SDLK_c, kCtrlShift, ClipboardChord::CopyScreen},
      // By the layout's letter: V and C where a Dvorak layout puts them.
      {"Ctrl+Shift+V by the layout", SDL_SCANCODE_PERIOD, SDLK_v, kCtrlShift, ClipboardChord::PasteClipboard},
      {"Ctrl+Shift+C by the layout", SDL_SCANCODE_I, SDLK_c, kCtrlShift, ClipboardChord::CopyScreen},
      {"Ctrl+Shift on another letter", SDL_SCANCODE_X, SDLK_x, kCtrlShift, ClipboardChord::None},
      {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, kNone, ClipboardChord::None},
      {"Ctrl+Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, kCtrl, ClipboardChord::None},
      {"Ctrl+Shift+Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, kCtrlShift, ClipboardChord::None},
      {"keypad Insert with Shift", SDL_SCANCODE_KP_0, SDLK_KP_0, kShift, ClipboardChord::None},
      {"Ctrl+V", SDL_SCANCODE_V, SDLK_v, kCtrl, ClipboardChord::None},
      {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, kCtrl, ClipboardChord::None},
      {"Shift+V", SDL_SCANCODE_V, SDLK_v, kShift, ClipboardChord::None},
      {"Alt+Shift+Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, kShift | kAlt, ClipboardChord::None},
      {"AltGr+Shift+Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, kShift | kAltGr, ClipboardChord::None},
      {"Ctrl+Alt+Shift+V", SDL_SCANCODE_V, SDLK_v, kCtrlShift | kAlt, ClipboardChord::None},
      {"the Windows key with Ctrl+Shift+C", SDL_SCANCODE_C, SDLK_c, kCtrlShift | KMOD_LGUI,
       ClipboardChord::None},
  };
  for (const auto& c : cases) {
    // The row's name is streamed into the message here, since this loop sets no trace.
    EXPECT_EQ(clipboardChord(c.scancode, c.keycode, c.modifiers), c.expected) << c.name;
  }
}

// Shift+Tab is the one row here that gives a scan code, 15, because plain Tab already has byte 9.
// Ctrl turns Enter from 13 into 10 and Backspace from 8 into 127, but leaves Tab without a
// keystroke. Either Alt with either Enter asks for full screen, so right Alt counts as Alt here,
// unlike with letters.
TEST(KeyTranslatorTest, EnterEscTabAndBackspaceGiveTheirBytes) {
  const KeyCase cases[] = {
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kNone, typed(13)},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kNone, typed(13)},
      {"Shift+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kShift, typed(13)},
      {"Ctrl+Enter is a line feed", SDL_SCANCODE_RETURN, SDLK_RETURN, kCtrl, typed(10)},
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kNone, typed(27)},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, kNone, typed(9)},
      {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, kShift, scan(15)},
      {"Ctrl+Tab types nothing", SDL_SCANCODE_TAB, SDLK_TAB, kCtrl, pressOnly()},
      {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kNone, typed(8)},
      {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kCtrl, typed(127)},
      {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kAlt, fullScreen()},
      {"right Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kAltGr, fullScreen()},
      {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kAlt, fullScreen()},
  };
  for (const KeyCase& c : cases) expectKeyDown(c);
}

// Shift and NumLock leave these codes unchanged. The Ctrl codes follow no fixed offset and need a
// mapping of their own: Left goes from 75 to 115, Right from 77 to 116, Home from 71 to 119 and
// PgUp from 73 to 132. Ctrl with Up or Del, and Alt with Left, must give a bare press and not fall
// back to the plain code.
TEST(KeyTranslatorTest, NavigationKeysGiveScanCodesWithCtrlVariants) {
  const KeyCase cases[] = {
      {"Home", SDL_SCANCODE_HOME, SDLK_HOME, kNone, scan(71)},
      {"Up", SDL_SCANCODE_UP, SDLK_UP, kNone, scan(72)},
      {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kNone, scan(73)},
      {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kNone, scan(75)},
      {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kNone, scan(77)},
      {"End", SDL_SCANCODE_END, SDLK_END, kNone, scan(79)},
      {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kNone, scan(80)},
      {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kNone, scan(81)},
      {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, kNone, scan(82)},
      {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, kNone, scan(83)},
      {"Shift+Home", SDL_SCANCODE_HOME, SDLK_HOME, kShift, scan(71)},
      {"Home with NumLock on", SDL_SCANCODE_HOME, SDLK_HOME, kNum, scan(71)},
      {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kCtrl, scan(115)},
      {"Ctrl+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kCtrl, scan(116)},
      {"Ctrl+End", SDL_SCANCODE_END, SDLK_END, kCtrl, scan(117)},
      {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kCtrl, scan(118)},
      {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, kCtrl, scan(119)},
      {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kCtrl, scan(132)},
      {"Ctrl+Up types nothing", SDL_SCANCODE_UP, SDLK_UP, kCtrl, pressOnly()},
      {"Ctrl+Del types nothing", SDL_SCANCODE_DELETE, SDLK_DELETE, kCtrl, pressOnly()},
      {"Alt+Left types nothing", SDL_SCANCODE_LEFT, SDLK_LEFT, kAlt, pressOnly()},
  };
  for (const KeyCase& c : cases) expectKeyDown(c);
}

// The keypad shares the codes of the navigation keys, Ctrl variants included: Ctrl with keypad 4
// gives 115, as Ctrl+Left does. Shift reverses NumLock, so keypad 7 gives 71 with both or with
// neither, and is text with just one of them. Keypad 5 has no navigation meaning and stays a bare
// press.
TEST(KeyTranslatorTest, KeypadWithoutNumLockActsAsTheNavigationKeys) {
  const KeyCase cases[] = {
      {"keypad 7", SDL_SCANCODE_KP_7, SDLK_KP_7, kNone, scan(71)},
      {"keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, kNone, scan(72)},
      {"keypad 9", SDL_SCANCODE_KP_9, SDLK_KP_9, kNone, scan(73)},
      {"keypad 4", SDL_SCANCODE_KP_4, SDLK_KP_4, kNone, scan(75)},
      {"keypad 5 types nothing", SDL_SCANCODE_KP_5, SDLK_KP_5, kNone, pressOnly()},
      {"keypad 6", SDL_SCANCODE_KP_6, SDLK_KP_6, kNone, scan(77)},
      {"keypad 1", SDL_SCANCODE_KP_1, SDLK_KP_1, kNone, scan(79)},
      {"keypad 2", SDL_SCANCODE_KP_2, SDLK_KP_2, kNone, scan(80)},
      {"keypad 3", SDL_SCANCODE_KP_3, SDLK_KP_3, kNone, scan(81)},
      {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, kNone, scan(82)},
      {"keypad point", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNone, scan(83)},
      {"Ctrl+keypad 4", SDL_SCANCODE_KP_4, SDLK_KP_4, kCtrl, scan(115)},
      {"Shift+keypad 7 with NumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, kNum | kShift, scan(71)},
  };
  for (const KeyCase& c : cases) expectKeyDown(c);
}

// F1 to F10 count up from a base for each modifier: 58 plain, 83 with Shift, 93 with Ctrl and 103
// with Alt, so F5 is 58 + 5 = 63 and Alt+F4 is 103 + 4 = 107. F11 and F12 lie outside that run, in
// pairs from 133 on: plain, Shift, Ctrl, Alt. With several modifiers Alt goes before Ctrl and Ctrl
// before Shift, which makes Ctrl+Shift+F2 93 + 2 = 95. Right Alt counts as Alt, since no character
// is at stake.
TEST(KeyTranslatorTest, FunctionKeysWithModifiersGiveTheirScanCodes) {
  const KeyCase cases[] = {
      {"F1", SDL_SCANCODE_F1, SDLK_F1, kNone, scan(59)},
      {"F5", SDL_SCANCODE_F5, SDLK_F5, kNone, scan(63)},
      {"F10", SDL_SCANCODE_F10, SDLK_F10, kNone, scan(68)},
      {"F11", SDL_SCANCODE_F11, SDLK_F11, kNone, scan(133)},
      {"F12", SDL_SCANCODE_F12, SDLK_F12, kNone, scan(134)},
      {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, kShift, scan(84)},
      {"Shift+F10", SDL_SCANCODE_F10, SDLK_F10, kShift, scan(93)},
      {"Ctrl+F1", SDL_SCANCODE_F1, SDLK_F1, kCtrl, scan(94)},
      {"Ctrl+F10", SDL_SCANCODE_F10, SDLK_F10, kCtrl, scan(103)},
      {"Alt+F1", SDL_SCANCODE_F1, SDLK_F1, kAlt, scan(104)},
      {"right Alt+F4", SDL_SCANCODE_F4, SDLK_F4, kAltGr, scan(107)},
      {"Alt+F10", SDL_SCANCODE_F10, SDLK_F10, kAlt, scan(113)},
      {"Shift+F11", SDL_SCANCODE_F11, SDLK_F11, kShift, scan(135)},
      {"Shift+F12", SDL_SCANCODE_F12, SDLK_F12, kShift, scan(136)},
      {"Ctrl+F11", SDL_SCANCODE_F11, SDLK_F11, kCtrl, scan(137)},
      {"Ctrl+F12", SDL_SCANCODE_F12, SDLK_F12, kCtrl, scan(138)},
      {"Alt+F11", SDL_SCANCODE_F11, SDLK_F11, kAlt, scan(139)},
      {"Alt+F12", SDL_SCANCODE_F12, SDLK_F12, kAlt, scan(140)},
      {"Ctrl+Shift+F2: Ctrl wins", SDL_SCANCODE_F2, SDLK_F2, kCtrl | kShift, scan(95)},
      {"Ctrl+Alt+F2: Alt wins", SDL_SCANCODE_F2, SDLK_F2, kCtrl | kAlt, scan(105)},
  };
  for (const KeyCase& c : cases) expectKeyDown(c);
}

// Either Ctrl will do and Shift does not get in the way. Without Ctrl the same keys are plain
// presses, as the test of lock keys checks.
TEST(KeyTranslatorTest, CtrlPauseAndCtrlScrollLockAreBreakRequests) {
  const KeyCase cases[] = {
      {"Ctrl+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl, breakRequest()},
      {"right Ctrl+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL, breakRequest()},
      {"Ctrl+ScrollLock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, kCtrl, breakRequest()},
      {"Ctrl+Shift+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl | kShift, breakRequest()},
  };
  for (const KeyCase& c : cases) expectKeyDown(c);
}

// The codes of the Text events a text input gives after `modifiers` were last reported.
std::vector<int> textCodes(KeyTranslator& translator, const std::string& utf8) {
  std::vector<int> codes;
  for (const KeyEvent& event : translator.textInput(utf8)) {
    EXPECT_EQ(event.kind, KeyEvent::Kind::Text);
    // EXPECT and not ASSERT, because the fatal form returns without a value and so cannot be used
    // in a function that returns one.
    EXPECT_TRUE(event.keystroke.has_value());
    // A failed EXPECT does not stop the loop, so the optional has to be tested again before it is
    // read.
    if (event.keystroke) {
      // The flag tells a character from a scan code of the same number: 71 is the letter G here,
      // but Home as a scan code.
      EXPECT_FALSE(event.keystroke->extended);
      codes.push_back(event.keystroke->code);
    }
  }
  return codes;
}

// The UTF-8 is decoded first and each character is then looked up in code page 437: C3 A9 is
// U+00E9, which becomes 130. What has no code there, or is not valid UTF-8, is left out without a
// substitute, and the characters around it survive.
TEST(KeyTranslatorTest, TextArrivesAsCodePage437Characters) {
  struct TextCase {
    const char* name;
    std::string utf8;
    std::vector<int> codes;
  };
  // The malformed row splits its literal because a hex escape takes as many hex digits as follow:
  // written together, the b would join \xFF.
  const TextCase cases[] = {
      {"a letter", "a", {97}},
      {"a capital", "Q", {81}},
      {"a blank", " ", {32}},
      {"é from a French layout", "\xC3\xA9", {130}},
      {"ß from a German layout", "\xC3\x9F", {225}},
      {"£", "\xC2\xA3", {156}},
      {"½", "\xC2\xBD", {171}},
      {"an input method's string", "a\xC3\xA9z", {97, 130, 122}},
      {"€ has no code and is dropped", "\xE2\x82\xAC", {}},
      {"a Cyrillic letter is dropped", "\xD1\x84", {}},
      {"a malformed byte is dropped",
       "\xFF"
       "b",
       {98}},
      {"a cut-off sequence is dropped", "\xC3", {}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No key event has been reported to this translator, so no modifier holds the text back.
    KeyTranslator translator;
    EXPECT_EQ(textCodes(translator, c.utf8), c.codes);
  }
}

// With Ctrl or left Alt down, keyDown already gives the key's meaning, so text arriving as well
// must not add a character. The AltGr forms are exempt because they are how a layout types signs
// such as @. Left Ctrl therefore blocks text by itself but not together with right Alt.
TEST(KeyTranslatorTest, TextIsIgnoredWhileCtrlOrLeftAltIsHeldButNotWithAltGr) {
  struct HeldCase {
    const char* name;
    uint16_t modifiers;
    std::string utf8;
    std::vector<int> codes;
  };
  const HeldCase cases[] = {
      {"Shift", kShift, "A", {65}},
      {"left Ctrl", KMOD_LCTRL, "a", {}},
      {"right Ctrl", KMOD_RCTRL, "a", {}},
      {"left Alt", KMOD_LALT, "a", {}},
      {"AltGr", KMOD_RALT, "@", {64}},
      {"AltGr reported as Ctrl and right Alt", KMOD_LCTRL | KMOD_RALT, "@", {64}},
      {"AltGr as the mode switch", KMOD_MODE, "|", {124}},
      {"AltGr with Shift", KMOD_RALT | kShift, "\xC3\x9F", {225}},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTranslator translator;
    // textInput takes no modifiers, so a key event is the way to set them. The key is the same in
    // all rows and its result is ignored; the modifiers are what counts.
    translator.keyDown(SDL_SCANCODE_Q, SDLK_q, c.modifiers);
    EXPECT_EQ(textCodes(translator, c.utf8), c.codes);
  }
}

// One translator runs through the whole sequence, so the order of the steps matters: each text is
// judged by the modifiers that the key event just before it reported.
TEST(KeyTranslatorTest, TextFollowsTheModifiersOfTheLatestKeyEvent) {
  KeyTranslator translator;
  translator.keyDown(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
  EXPECT_TRUE(textCodes(translator, "a").empty());
  // A release passes the modifiers that remain, without naming the key. None remain here, so the
  // same "a" that was dropped now gives 97.
  translator.keyUp(KMOD_NONE);
  EXPECT_EQ(textCodes(translator, "a"), std::vector<int>{97});
  translator.keyDown(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
  EXPECT_TRUE(textCodes(translator, "a").empty());
  translator.keyUp(KMOD_NONE);
  EXPECT_EQ(textCodes(translator, "b"), std::vector<int>{98});
}

TEST(KeyTranslatorTest, LosingFocusForgetsHeldModifiers) {
  // Ctrl went down, then the window lost the focus before Ctrl came up (its release went elsewhere).
  KeyTranslator translator;
  // NumLock is on as well, so the state to be forgotten mixes a held key with a lock.
  translator.keyDown(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL | KMOD_NUM);
  // No keyUp will come for this Ctrl. Without this call it would count as held and the "x" below
  // would be dropped.
  translator.focusLost();
  EXPECT_EQ(textCodes(translator, "x"), std::vector<int>{120});
  // The same again with left Alt, which holds text back just as Ctrl does.
  translator.keyDown(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
  translator.focusLost();
  EXPECT_EQ(textCodes(translator, "y"), std::vector<int>{121});
}

TEST(KeyTranslatorTest, ATypedCharacterIsOnePressAndOneText) {
  // A dead key and then e on a French layout: two presses, and é arrives once as text.
  KeyTranslator translator;
  // Both results are kept and checked together below: neither press may carry a keystroke, or the
  // accent or the bare e would be typed besides the composed character.
  const KeyDown dead = translator.keyDown(SDL_SCANCODE_LEFTBRACKET, SDLK_CARET, KMOD_NONE);
  const KeyDown letter = translator.keyDown(SDL_SCANCODE_E, SDLK_e, KMOD_NONE);
  for (const KeyDown* down : {&dead, &letter}) {
    // Fatal here, because the next two checks read through the optional.
    ASSERT_TRUE(down->event.has_value());
    EXPECT_EQ(down->event->kind, KeyEvent::Kind::Press);
    EXPECT_FALSE(down->event->keystroke.has_value());
  }
  // The bytes C3 AA are U+00EA, the e with a circumflex, which code page 437 has at 136.
  EXPECT_EQ(textCodes(translator, "\xC3\xAA"), std::vector<int>{136});
}

}  // namespace
}  // namespace zan::platform::sdl
