// The key tables: PC BIOS scan codes for the keys that type no character, control codes for Ctrl,
// Alt codes for letters and digits, and the decoding of text into code page 437.
#include "platform/sdl/key_translator.h"

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace zan::platform {

namespace {

KeyDown press() {
  return {KeyEvent{KeyEvent::Kind::Press, std::nullopt}, false};
}
KeyDown character(uint8_t code) {
  return {KeyEvent{KeyEvent::Kind::Press, Keystroke{false, code}}, false};
}
KeyDown extended(uint8_t scanCode) {
  return {KeyEvent{KeyEvent::Kind::Press, Keystroke{true, scanCode}}, false};
}

// The character a key shows on a US layout, for layouts whose keys carry no ASCII character.
char usCharacter(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
  }
  switch (scancode) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_MINUS:
      return '-';
    case SDL_SCANCODE_LEFTBRACKET:
      return '[';
    case SDL_SCANCODE_RIGHTBRACKET:
      return ']';
    case SDL_SCANCODE_BACKSLASH:
      return '\\';
    default:
      return 0;
  }
}

// The character printed on the key in the current layout, falling back to its US meaning where
// the layout's character is not ASCII (so Ctrl+C still works on a Cyrillic layout).
char keyCharacter(SDL_Scancode scancode, SDL_Keycode keycode) {
  if (keycode >= 32 && keycode < 127) return static_cast<char>(keycode);
  if (keycode >= 128 && (keycode & SDLK_SCANCODE_MASK) == 0) return usCharacter(scancode);
  return 0;
}

std::optional<int> functionKeyNumber(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return scancode - SDL_SCANCODE_F1 + 1;
  return std::nullopt;
}

uint8_t functionKeyCode(int number, bool shift, bool ctrl, bool alt) {
  if (number <= 10) {
    const int base = alt ? kScanAltF1 : ctrl ? kScanCtrlF1 : shift ? kScanShiftF1 : kScanF1;
    return static_cast<uint8_t>(base + number - 1);
  }
  const int base = alt ? kScanAltF11 : ctrl ? kScanCtrlF11 : shift ? kScanShiftF11 : kScanF11;
  return static_cast<uint8_t>(base + number - 11);
}

enum class Navigation { None, Home, Up, PgUp, Left, Centre, Right, End, Down, PgDn, Ins, Del };

Navigation navigationKey(SDL_Scancode scancode, bool keypadNavigates) {
  switch (scancode) {
    case SDL_SCANCODE_HOME:
      return Navigation::Home;
    case SDL_SCANCODE_UP:
      return Navigation::Up;
    case SDL_SCANCODE_PAGEUP:
      return Navigation::PgUp;
    case SDL_SCANCODE_LEFT:
      return Navigation::Left;
    case SDL_SCANCODE_RIGHT:
      return Navigation::Right;
    case SDL_SCANCODE_END:
      return Navigation::End;
    case SDL_SCANCODE_DOWN:
      return Navigation::Down;
    case SDL_SCANCODE_PAGEDOWN:
      return Navigation::PgDn;
    case SDL_SCANCODE_INSERT:
      return Navigation::Ins;
    case SDL_SCANCODE_DELETE:
      return Navigation::Del;
    default:
      break;
  }
  if (!keypadNavigates) return Navigation::None;
  switch (scancode) {
    case SDL_SCANCODE_KP_7:
      return Navigation::Home;
    case SDL_SCANCODE_KP_8:
      return Navigation::Up;
    case SDL_SCANCODE_KP_9:
      return Navigation::PgUp;
    case SDL_SCANCODE_KP_4:
      return Navigation::Left;
    case SDL_SCANCODE_KP_5:
      return Navigation::Centre;
    case SDL_SCANCODE_KP_6:
      return Navigation::Right;
    case SDL_SCANCODE_KP_1:
      return Navigation::End;
    case SDL_SCANCODE_KP_2:
      return Navigation::Down;
    case SDL_SCANCODE_KP_3:
      return Navigation::PgDn;
    case SDL_SCANCODE_KP_0:
      return Navigation::Ins;
    case SDL_SCANCODE_KP_PERIOD:
      return Navigation::Del;
    default:
      return Navigation::None;
  }
}

KeyDown navigationPress(Navigation key, bool ctrl, bool alt) {
  // Alt with these keys, Ctrl with the ones below not named, and the keypad's centre type nothing.
  if (alt) return press();
  if (ctrl) {
    switch (key) {
      case Navigation::Left:
        return extended(kScanCtrlLeft);
      case Navigation::Right:
        return extended(kScanCtrlRight);
      case Navigation::End:
        return extended(kScanCtrlEnd);
      case Navigation::PgDn:
        return extended(kScanCtrlPgDn);
      case Navigation::Home:
        return extended(kScanCtrlHome);
      case Navigation::PgUp:
        return extended(kScanCtrlPgUp);
      default:
        return press();
    }
  }
  switch (key) {
    case Navigation::Home:
      return extended(kScanHome);
    case Navigation::Up:
      return extended(kScanUp);
    case Navigation::PgUp:
      return extended(kScanPgUp);
    case Navigation::Left:
      return extended(kScanLeft);
    case Navigation::Right:
      return extended(kScanRight);
    case Navigation::End:
      return extended(kScanEnd);
    case Navigation::Down:
      return extended(kScanDown);
    case Navigation::PgDn:
      return extended(kScanPgDn);
    case Navigation::Ins:
      return extended(kScanIns);
    case Navigation::Del:
      return extended(kScanDel);
    default:
      return press();
  }
}

std::optional<uint8_t> controlCode(char key) {
  if (key >= 'a' && key <= 'z') return static_cast<uint8_t>(kCtrlA + key - 'a');
  switch (key) {
    case '[':
      return kEscape;
    case '\\':
      return kCtrlBackslash;
    case ']':
      return kCtrlCloseBracket;
    case '6':
      return kCtrlCaret;
    case '-':
      return kCtrlUnderscore;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyDown KeyTranslator::keyDown(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers) {
  modifiers_ = modifiers;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool leftAlt = (modifiers & KMOD_LALT) != 0;
  const bool altGr = (modifiers & (KMOD_RALT | KMOD_MODE)) != 0;
  const bool numLock = (modifiers & KMOD_NUM) != 0;

  if (ctrl && (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK)) {
    return {KeyEvent{KeyEvent::Kind::Break, std::nullopt}, false};
  }
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      if (alt) return {std::nullopt, true};
      // Quirk: Ctrl+Enter types a line feed
      // As on the PC keyboard, so it does not end an answer.
      return character(ctrl ? kCtrlJ : kEnter);
    case SDL_SCANCODE_ESCAPE:
      return alt ? press() : character(kEscape);
    case SDL_SCANCODE_BACKSPACE:
      return alt ? press() : character(ctrl ? kCtrlBackspace : kBackspace);
    case SDL_SCANCODE_TAB:
      if (alt || ctrl) return press();
      return shift ? extended(kScanShiftTab) : character(kTab);
    default:
      break;
  }
  if (const auto number = functionKeyNumber(scancode)) {
    return extended(functionKeyCode(*number, shift, ctrl, alt));
  }
  // Shift turns the keypad's navigation into digits and back, as NumLock does.
  if (const auto key = navigationKey(scancode, numLock == shift); key != Navigation::None) {
    return navigationPress(key, ctrl, alt);
  }

  // The remaining keys type characters: AltGr and unmodified ones through the text that follows.
  if (altGr) return press();
  const char key = keyCharacter(scancode, keycode);
  if (leftAlt) {
    if (key >= 'a' && key <= 'z') return extended(kAltLetterScanCodes[static_cast<size_t>(key - 'a')]);
    // Alt with the digit row is the key's position, whatever the layout prints on it.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
      return extended(static_cast<uint8_t>(kScanAlt1 + (scancode - SDL_SCANCODE_1)));
    }
    return press();
  }
  if (ctrl) {
    if (const auto code = controlCode(key)) return character(*code);
    return press();
  }
  return press();
}

std::vector<KeyEvent> KeyTranslator::textInput(std::string_view utf8) const {
  const bool altGr = (modifiers_ & (KMOD_RALT | KMOD_MODE)) != 0;
  if ((modifiers_ & (KMOD_CTRL | KMOD_LALT)) != 0 && !altGr) return {};
  std::vector<KeyEvent> events;
  size_t at = 0;
  while (at < utf8.size()) {
    const auto decoded = decodeUtf8(utf8, at);
    if (!decoded) continue;
    if (const auto code = cp437FromUnicode(*decoded)) {
      events.push_back({KeyEvent::Kind::Text, Keystroke{false, *code}});
    }
  }
  return events;
}

}  // namespace zan::platform
