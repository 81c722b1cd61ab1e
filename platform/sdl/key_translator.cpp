// The key tables: PC BIOS scan codes for the keys that type no character, control codes for Ctrl,
// Alt codes for letters and digits, and the decoding of text into code page 437.
#include "platform/sdl/key_translator.h"

#include <array>

#include "platform/cp437.h"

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

// PC scan codes of the letter keys A..Z.
constexpr std::array<uint8_t, 26> kLetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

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
    const int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
    return static_cast<uint8_t>(base + number - 1);
  }
  const int base = alt ? 139 : ctrl ? 137 : shift ? 135 : 133;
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
        return extended(115);
      case Navigation::Right:
        return extended(116);
      case Navigation::End:
        return extended(117);
      case Navigation::PgDn:
        return extended(118);
      case Navigation::Home:
        return extended(119);
      case Navigation::PgUp:
        return extended(132);
      default:
        return press();
    }
  }
  switch (key) {
    case Navigation::Home:
      return extended(71);
    case Navigation::Up:
      return extended(72);
    case Navigation::PgUp:
      return extended(73);
    case Navigation::Left:
      return extended(75);
    case Navigation::Right:
      return extended(77);
    case Navigation::End:
      return extended(79);
    case Navigation::Down:
      return extended(80);
    case Navigation::PgDn:
      return extended(81);
    case Navigation::Ins:
      return extended(82);
    case Navigation::Del:
      return extended(83);
    default:
      return press();
  }
}

std::optional<uint8_t> controlCode(char key) {
  if (key >= 'a' && key <= 'z') return static_cast<uint8_t>(key - 'a' + 1);
  switch (key) {
    case '[':
      return 27;
    case '\\':
      return 28;
    case ']':
      return 29;
    case '6':
      return 30;
    case '-':
      return 31;
    default:
      return std::nullopt;
  }
}

// Decodes the next UTF-8 character at `at`, advancing past it; a malformed byte yields nothing.
std::optional<char32_t> nextCharacter(std::string_view text, size_t& at) {
  const auto lead = static_cast<uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < extra; ++i) {
    if (at >= text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (static_cast<uint8_t>(text[at++]) & 0x3Fu);
  }
  return value;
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
      return character(ctrl ? 10 : 13);
    case SDL_SCANCODE_ESCAPE:
      return alt ? press() : character(27);
    case SDL_SCANCODE_BACKSPACE:
      return alt ? press() : character(ctrl ? 127 : 8);
    case SDL_SCANCODE_TAB:
      if (alt || ctrl) return press();
      return shift ? extended(15) : character(9);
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
    if (key >= 'a' && key <= 'z') return extended(kLetterScanCodes[static_cast<size_t>(key - 'a')]);
    // Alt with the digit row is the key's position, whatever the layout prints on it.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
      return extended(static_cast<uint8_t>(120 + (scancode - SDL_SCANCODE_1)));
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
    const auto decoded = nextCharacter(utf8, at);
    if (!decoded) continue;
    if (const auto code = cp437FromUnicode(*decoded)) {
      events.push_back({KeyEvent::Kind::Text, Keystroke{false, *code}});
    }
  }
  return events;
}

}  // namespace zan::platform
