// The PC keyboard's meanings: bytes for the editing keys, BIOS scan codes for the keys that type no
// character, control codes for Ctrl and Alt codes for letters and digits.
#include "platform/key_meanings.h"

#include "platform/key_codes.h"

namespace zan::platform {

namespace {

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

KeyDown navigationKeyDown(NamedKey key, HeldModifiers held) {
  // Alt with these keys, Ctrl with the ones below not named, and the keypad's centre type nothing.
  if (held.alt) return pressAlone();
  if (held.ctrl) {
    switch (key) {
      case NamedKey::Left:
        return extendedKey(kScanCtrlLeft);
      case NamedKey::Right:
        return extendedKey(kScanCtrlRight);
      case NamedKey::End:
        return extendedKey(kScanCtrlEnd);
      case NamedKey::PgDn:
        return extendedKey(kScanCtrlPgDn);
      case NamedKey::Home:
        return extendedKey(kScanCtrlHome);
      case NamedKey::PgUp:
        return extendedKey(kScanCtrlPgUp);
      default:
        return pressAlone();
    }
  }
  switch (key) {
    case NamedKey::Home:
      return extendedKey(kScanHome);
    case NamedKey::Up:
      return extendedKey(kScanUp);
    case NamedKey::PgUp:
      return extendedKey(kScanPgUp);
    case NamedKey::Left:
      return extendedKey(kScanLeft);
    case NamedKey::Right:
      return extendedKey(kScanRight);
    case NamedKey::End:
      return extendedKey(kScanEnd);
    case NamedKey::Down:
      return extendedKey(kScanDown);
    case NamedKey::PgDn:
      return extendedKey(kScanPgDn);
    case NamedKey::Ins:
      return extendedKey(kScanIns);
    case NamedKey::Del:
      return extendedKey(kScanDel);
    default:
      return pressAlone();
  }
}

}  // namespace

KeyDown pressAlone() {
  return {KeyEvent{KeyEvent::Kind::Press, std::nullopt}, false};
}

KeyDown typedCharacter(uint8_t code) {
  return {KeyEvent{KeyEvent::Kind::Press, Keystroke{false, code}}, false};
}

KeyDown extendedKey(uint8_t scanCode) {
  return {KeyEvent{KeyEvent::Kind::Press, Keystroke{true, scanCode}}, false};
}

KeyDown namedKeyDown(NamedKey key, HeldModifiers held) {
  switch (key) {
    case NamedKey::Enter:
      if (held.alt) return {std::nullopt, true};
      // Quirk: Ctrl+Enter types a line feed
      // As on the PC keyboard, so it does not end an answer.
      return typedCharacter(held.ctrl ? kCtrlJ : kEnter);
    case NamedKey::Escape:
      return held.alt ? pressAlone() : typedCharacter(kEscape);
    case NamedKey::Backspace:
      return held.alt ? pressAlone() : typedCharacter(held.ctrl ? kCtrlBackspace : kBackspace);
    case NamedKey::Tab:
      if (held.alt || held.ctrl) return pressAlone();
      return held.shift ? extendedKey(kScanShiftTab) : typedCharacter(kTab);
    default:
      return navigationKeyDown(key, held);
  }
}

KeyDown functionKeyDown(int number, HeldModifiers held) {
  if (number <= 10) {
    const int base = held.alt ? kScanAltF1 : held.ctrl ? kScanCtrlF1 : held.shift ? kScanShiftF1 : kScanF1;
    return extendedKey(static_cast<uint8_t>(base + number - 1));
  }
  const int base = held.alt ? kScanAltF11 : held.ctrl ? kScanCtrlF11 : held.shift ? kScanShiftF11 : kScanF11;
  return extendedKey(static_cast<uint8_t>(base + number - 11));
}

KeyDown heldCharacterKeyDown(char character, int digitRowPosition, HeldModifiers held) {
  if (held.alt) {
    if (character >= 'a' && character <= 'z') {
      return extendedKey(kAltLetterScanCodes[static_cast<size_t>(character - 'a')]);
    }
    // Alt with the digit row is the key's position, whatever the layout prints on it.
    if (digitRowPosition >= 1 && digitRowPosition <= 10) {
      return extendedKey(static_cast<uint8_t>(kScanAlt1 + digitRowPosition - 1));
    }
    return pressAlone();
  }
  if (held.ctrl) {
    if (const auto code = controlCode(character)) return typedCharacter(*code);
  }
  return pressAlone();
}

}  // namespace zan::platform
