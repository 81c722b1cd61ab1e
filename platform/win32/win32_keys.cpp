// The window's keys by scan code (set 1, as Windows reports them) through the shared key table.
#include "platform/win32/win32_keys.h"

#include <windows.h>

#include <array>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace zan::platform::win32 {

namespace {

// Scan codes of the keys by place, the same on every layout.
constexpr uint8_t kScanEscape = 0x01;
constexpr uint8_t kScanDigit1 = 0x02;
constexpr uint8_t kScanDigit0 = 0x0B;
constexpr uint8_t kScanMinus = 0x0C;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanTab = 0x0F;
constexpr uint8_t kScanOpenBracket = 0x1A;
constexpr uint8_t kScanCloseBracket = 0x1B;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanBackslash = 0x2B;
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF10 = 0x44;
constexpr uint8_t kScanScrollLock = 0x46;
constexpr uint8_t kScanF11 = 0x57;
constexpr uint8_t kScanF12 = 0x58;

std::optional<char> digitRowDigit(uint8_t scanCode) {
  if (scanCode >= kScanDigit1 && scanCode < kScanDigit0)
    return static_cast<char>('1' + (scanCode - kScanDigit1));
  if (scanCode == kScanDigit0) return '0';
  return std::nullopt;
}

// The character a key shows on a US layout, for layouts whose keys carry no ASCII character.
char usCharacter(uint8_t scanCode) {
  for (size_t letter = 0; letter < kAltLetterScanCodes.size(); ++letter) {
    if (kAltLetterScanCodes[letter] == scanCode) return static_cast<char>('a' + letter);
  }
  if (const auto digit = digitRowDigit(scanCode)) return *digit;
  switch (scanCode) {
    case kScanMinus:
      return '-';
    case kScanOpenBracket:
      return '[';
    case kScanCloseBracket:
      return ']';
    case kScanBackslash:
      return '\\';
    default:
      return 0;
  }
}

// The character printed on the key in the current layout, lower case, falling back to its US
// meaning where the layout's is not ASCII (so Ctrl+C still works on a Cyrillic layout). A dead key
// has the top bit set.
char keyCharacter(const KeyMessage& key) {
  const unsigned character = key.layoutCharacter & 0x7FFFFFFFu;
  if (character >= 'A' && character <= 'Z') return static_cast<char>(character - 'A' + 'a');
  if (character >= 32 && character < 127) return static_cast<char>(character);
  if (character >= 128) return usCharacter(key.scanCode);
  return 0;
}

// The editing and arrow keys: the grey block's (extended) and the keypad's while it navigates,
// which Windows tells by the virtual key (NumLock and Shift already weighed).
std::optional<NamedKey> navigationKey(const KeyMessage& key) {
  if (!key.extended && key.virtualKey >= VK_NUMPAD0 && key.virtualKey <= VK_NUMPAD9) return std::nullopt;
  if (!key.extended && key.virtualKey == VK_DECIMAL) return std::nullopt;
  switch (key.scanCode) {
    case 0x47:
      return NamedKey::Home;
    case 0x48:
      return NamedKey::Up;
    case 0x49:
      return NamedKey::PgUp;
    case 0x4B:
      return NamedKey::Left;
    case 0x4C:
      if (key.extended) return std::nullopt;
      return NamedKey::Centre;
    case 0x4D:
      return NamedKey::Right;
    case 0x4F:
      return NamedKey::End;
    case 0x50:
      return NamedKey::Down;
    case 0x51:
      return NamedKey::PgDn;
    case 0x52:
      return NamedKey::Ins;
    case 0x53:
      return NamedKey::Del;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyDown translateKeyDown(const KeyMessage& key, HeldModifiers held) {
  const KeyModifiers modifiers{held.shift, held.ctrl, held.leftAlt || held.altGr};
  // Pause and Break share a scan code with NumLock and Scroll Lock; their virtual keys tell them
  // apart. Ctrl+Pause arrives as VK_CANCEL.
  switch (key.virtualKey) {
    case VK_CANCEL:
      return namedKeyDown(NamedKey::Pause, {modifiers.shift, true, modifiers.alt});
    case VK_PAUSE:
      return namedKeyDown(NamedKey::Pause, modifiers);
    case VK_SCROLL:
      return namedKeyDown(NamedKey::ScrollLock, modifiers);
    case VK_NUMLOCK:
      return asKeyDown(pressOnly());
    default:
      break;
  }
  switch (key.scanCode) {
    case kScanEnter:
      return namedKeyDown(NamedKey::Enter, modifiers);
    case kScanEscape:
      return namedKeyDown(NamedKey::Escape, modifiers);
    case kScanBackspace:
      return namedKeyDown(NamedKey::Backspace, modifiers);
    case kScanTab:
      return namedKeyDown(NamedKey::Tab, modifiers);
    case kScanF11:
      return asKeyDown(functionKeyPress(11, modifiers));
    case kScanF12:
      return asKeyDown(functionKeyPress(12, modifiers));
    case kScanScrollLock:
      if (!key.extended) return namedKeyDown(NamedKey::ScrollLock, modifiers);
      break;
    default:
      break;
  }
  if (key.scanCode >= kScanF1 && key.scanCode <= kScanF10) {
    return asKeyDown(functionKeyPress(key.scanCode - kScanF1 + 1, modifiers));
  }
  if (const auto named = navigationKey(key)) return namedKeyDown(*named, modifiers);
  // The remaining keys type characters: AltGr and unmodified ones through WM_CHAR.
  if (held.altGr || !(held.leftAlt || held.ctrl)) return asKeyDown(pressOnly());
  return asKeyDown(
      chordPress(keyCharacter(key), digitRowDigit(key.scanCode), {held.shift, held.ctrl, held.leftAlt}));
}

std::optional<KeyEvent> CharacterInput::character(char16_t unit, HeldModifiers held) {
  char32_t code = unit;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    highSurrogate_ = unit;
    return std::nullopt;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (highSurrogate_ == 0) return std::nullopt;
    code = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
  }
  highSurrogate_ = 0;
  if ((held.ctrl || held.leftAlt) && !held.altGr) return std::nullopt;
  if (code < 32 || code == 127) return std::nullopt;
  const auto byte = cp437FromUnicode(code);
  if (!byte) return std::nullopt;
  return KeyEvent{KeyEvent::Kind::Text, Keystroke{false, *byte}};
}

}  // namespace zan::platform::win32
