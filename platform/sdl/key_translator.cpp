// SDL's keys as the keyboard's: which key and modifiers each event is, what it types by the key
// table (platform/key_press.h), and the decoding of text into code page 437.
#include "platform/sdl/key_translator.h"

#include "platform/cp437.h"
#include "platform/key_press.h"

namespace zan::platform::sdl {

namespace {

// The digit of a key's place on the digit row, if it is there.
std::optional<char> digitRowDigit(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
  }
  if (scancode == SDL_SCANCODE_0) return '0';
  return std::nullopt;
}

// The character a key shows on a US layout, for layouts whose keys carry no ASCII character.
char usCharacter(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  if (const auto digit = digitRowDigit(scancode)) return *digit;
  switch (scancode) {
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

std::optional<NamedKey> navigationKey(SDL_Scancode scancode, bool keypadNavigates) {
  switch (scancode) {
    case SDL_SCANCODE_HOME:
      return NamedKey::Home;
    case SDL_SCANCODE_UP:
      return NamedKey::Up;
    case SDL_SCANCODE_PAGEUP:
      return NamedKey::PgUp;
    case SDL_SCANCODE_LEFT:
      return NamedKey::Left;
    case SDL_SCANCODE_RIGHT:
      return NamedKey::Right;
    case SDL_SCANCODE_END:
      return NamedKey::End;
    case SDL_SCANCODE_DOWN:
      return NamedKey::Down;
    case SDL_SCANCODE_PAGEDOWN:
      return NamedKey::PgDn;
    case SDL_SCANCODE_INSERT:
      return NamedKey::Ins;
    case SDL_SCANCODE_DELETE:
      return NamedKey::Del;
    default:
      break;
  }
  if (!keypadNavigates) return std::nullopt;
  switch (scancode) {
    case SDL_SCANCODE_KP_7:
      return NamedKey::Home;
    case SDL_SCANCODE_KP_8:
      return NamedKey::Up;
    case SDL_SCANCODE_KP_9:
      return NamedKey::PgUp;
    case SDL_SCANCODE_KP_4:
      return NamedKey::Left;
    case SDL_SCANCODE_KP_5:
      return NamedKey::Centre;
    case SDL_SCANCODE_KP_6:
      return NamedKey::Right;
    case SDL_SCANCODE_KP_1:
      return NamedKey::End;
    case SDL_SCANCODE_KP_2:
      return NamedKey::Down;
    case SDL_SCANCODE_KP_3:
      return NamedKey::PgDn;
    case SDL_SCANCODE_KP_0:
      return NamedKey::Ins;
    case SDL_SCANCODE_KP_PERIOD:
      return NamedKey::Del;
    default:
      return std::nullopt;
  }
}

}  // namespace

ClipboardChord clipboardChord(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & (KMOD_ALT | KMOD_MODE | KMOD_GUI)) != 0;
  if (!shift || alt) return ClipboardChord::None;
  if (scancode == SDL_SCANCODE_INSERT) return ctrl ? ClipboardChord::None : ClipboardChord::PasteClipboard;
  if (!ctrl) return ClipboardChord::None;
  switch (keyCharacter(scancode, keycode)) {
    case 'v':
    case 'V':
      return ClipboardChord::PasteClipboard;
    case 'c':
    case 'C':
      return ClipboardChord::CopyScreen;
    default:
      return ClipboardChord::None;
  }
}

KeyDown KeyTranslator::keyDown(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers) {
  modifiers_ = modifiers;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool leftAlt = (modifiers & KMOD_LALT) != 0;
  const bool altGr = (modifiers & (KMOD_RALT | KMOD_MODE)) != 0;
  const bool numLock = (modifiers & KMOD_NUM) != 0;
  const KeyModifiers held{shift, ctrl, alt};

  switch (scancode) {
    case SDL_SCANCODE_PAUSE:
      return namedKeyDown(NamedKey::Pause, held);
    case SDL_SCANCODE_SCROLLLOCK:
      return namedKeyDown(NamedKey::ScrollLock, held);
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return namedKeyDown(NamedKey::Enter, held);
    case SDL_SCANCODE_ESCAPE:
      return namedKeyDown(NamedKey::Escape, held);
    case SDL_SCANCODE_BACKSPACE:
      return namedKeyDown(NamedKey::Backspace, held);
    case SDL_SCANCODE_TAB:
      return namedKeyDown(NamedKey::Tab, held);
    default:
      break;
  }
  if (const auto number = functionKeyNumber(scancode)) return asKeyDown(functionKeyPress(*number, held));
  // Shift turns the keypad's navigation into digits and back, as NumLock does.
  if (const auto key = navigationKey(scancode, numLock == shift)) return namedKeyDown(*key, held);

  // The remaining keys type characters: AltGr and unmodified ones through the text that follows.
  if (altGr || !(leftAlt || ctrl)) return asKeyDown(pressOnly());
  return asKeyDown(
      chordPress(keyCharacter(scancode, keycode), digitRowDigit(scancode), {shift, ctrl, leftAlt}));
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

}  // namespace zan::platform::sdl
