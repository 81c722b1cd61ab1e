// The key table: PC BIOS scan codes for the keys that type no character, control codes for Ctrl,
// Alt codes for letters and digits.
#include "platform/key_press.h"

#include "platform/key_codes.h"

namespace zan::platform {

namespace {

// Alt is tested before Ctrl, so Ctrl+Alt+Left types nothing. Shift is never consulted: Shift+Left
// types the same 75 as Left alone.
KeyEvent navigationPress(NamedKey key, KeyModifiers modifiers) {
  // Alt with these keys, Ctrl with the ones below not named, and the keypad's centre type nothing.
  if (modifiers.alt) return pressOnly();
  // Each path in this branch returns, so Ctrl+Up ends as a bare press and cannot fall through to
  // the plain table and type 72.
  if (modifiers.ctrl) {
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
        return pressOnly();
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
      return pressOnly();
  }
}

}  // namespace

KeyEvent pressOnly() {
  return {KeyEvent::Kind::Press, std::nullopt};
}
KeyEvent typedCharacter(uint8_t code) {
  return {KeyEvent::Kind::Press, Keystroke{false, code}};
}
// The flag keeps two code ranges apart: 72 is the letter H as a character byte but the Up arrow as
// a scan code.
KeyEvent extendedKey(uint8_t scanCode) {
  return {KeyEvent::Kind::Press, Keystroke{true, scanCode}};
}

KeyEvent namedKeyPress(NamedKey key, KeyModifiers modifiers) {
  switch (key) {
    case NamedKey::Enter:
      if (modifiers.alt) return pressOnly();
      // Quirk: Ctrl+Enter types a line feed
      // As on the PC keyboard, so it does not end an answer.
      return typedCharacter(modifiers.ctrl ? kCtrlJ : kEnter);
    case NamedKey::Escape:
      return modifiers.alt ? pressOnly() : typedCharacter(kEscape);
    case NamedKey::Backspace:
      return modifiers.alt ? pressOnly() : typedCharacter(modifiers.ctrl ? kCtrlBackspace : kBackspace);
    case NamedKey::Tab:
      // Ctrl is ruled out before Shift is looked at, so Ctrl+Shift+Tab types nothing rather than
      // 15.
      if (modifiers.alt || modifiers.ctrl) return pressOnly();
      return modifiers.shift ? extendedKey(kScanShiftTab) : typedCharacter(kTab);
    case NamedKey::Pause:
    case NamedKey::ScrollLock:
      // A break is its own kind of event and carries no keystroke.
      if (modifiers.ctrl) return {KeyEvent::Kind::Break, std::nullopt};
      return pressOnly();
    default:
      return navigationPress(key, modifiers);
  }
}

KeyDown asKeyDown(const KeyEvent& event) {
  return {event, false};
}

// Alt+Enter has to be caught before namedKeyPress, which would turn it into a bare press and lose
// the switch. Shift or Ctrl held as well makes no difference.
KeyDown namedKeyDown(NamedKey key, KeyModifiers modifiers) {
  if (key == NamedKey::Enter && modifiers.alt) return {std::nullopt, true};
  return asKeyDown(namedKeyPress(key, modifiers));
}

KeyEvent functionKeyPress(int number, KeyModifiers modifiers) {
  // The names bind by position, so they must follow the field order of KeyModifiers. All three are
  // bool, and a reordering there would swap modifiers here without a compile error.
  const auto [shift, ctrl, alt] = modifiers;
  if (number <= 10) {
    const int base = alt ? kScanAltF1 : ctrl ? kScanCtrlF1 : shift ? kScanShiftF1 : kScanF1;
    // Ctrl+F3 is 94 + 3 - 1 = 96. The number is not checked, so the caller must keep it within 1
    // to 12.
    return extendedKey(static_cast<uint8_t>(base + number - 1));
  }
  const int base = alt ? kScanAltF11 : ctrl ? kScanCtrlF11 : shift ? kScanShiftF11 : kScanF11;
  // F11 and F12 lie outside the runs of ten, hence the second base: Shift+F12 is 135 + 12 - 11 =
  // 136.
  return extendedKey(static_cast<uint8_t>(base + number - 11));
}

KeyEvent chordPress(char key, std::optional<char> digitRowDigit, KeyModifiers modifiers) {
  if (modifiers.alt) {
    // Letter scan codes follow the keyboard's rows, not the alphabet, so they need a table: 'c' is
    // index 2, which gives 46. Only lower case matches.
    if (key >= 'a' && key <= 'z') return extendedKey(kAltLetterScanCodes[static_cast<size_t>(key - 'a')]);
    // Alt with the digit row is the key's place, whatever the layout prints on it.
    if (digitRowDigit && *digitRowDigit >= '1' && *digitRowDigit <= '9') {
      // The digit 3 gives 120 + 2 = 122.
      return extendedKey(static_cast<uint8_t>(kScanAlt1 + (*digitRowDigit - '1')));
    }
    // An empty digitRowDigit compares unequal to '0', so a key off the digit row goes on to the
    // bare press.
    if (digitRowDigit == '0') return extendedKey(kScanAlt0);
    return pressOnly();
  }
  if (modifiers.ctrl) {
    if (const auto code = controlCode(key)) return typedCharacter(*code);
  }
  return pressOnly();
}

// Letters count from 1, so 'c' gives 3 and 'z' gives 26, just below Escape. A capital letter gets
// no code, so callers pass lower case.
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

}  // namespace zan::platform
