// The browser's key names to the PC keyboard's keys; what each then types is the key table
// (platform/key_press.h) the window and the terminal type through.
#include "platform/web/browser_keys.h"

#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "platform/cp437.h"

namespace zan::platform::web {

namespace {

// The dedicated keys by their code, and the keypad's by the key it acts as (NumLock off, or Shift
// turning it into navigation), which are the same names but for the keypad's centre.
constexpr std::array<std::pair<std::string_view, NamedKey>, 18> kNamedKeys = {{
    {"Enter", NamedKey::Enter},
    {"NumpadEnter", NamedKey::Enter},
    {"Escape", NamedKey::Escape},
    {"Backspace", NamedKey::Backspace},
    {"Tab", NamedKey::Tab},
    {"Home", NamedKey::Home},
    {"ArrowUp", NamedKey::Up},
    {"PageUp", NamedKey::PgUp},
    {"ArrowLeft", NamedKey::Left},
    {"Clear", NamedKey::Centre},
    {"ArrowRight", NamedKey::Right},
    {"End", NamedKey::End},
    {"ArrowDown", NamedKey::Down},
    {"PageDown", NamedKey::PgDn},
    {"Insert", NamedKey::Ins},
    {"Delete", NamedKey::Del},
    {"Pause", NamedKey::Pause},
    {"ScrollLock", NamedKey::ScrollLock},
}};

std::optional<NamedKey> namedKey(std::string_view name) {
  for (const auto& [known, key] : kNamedKeys) {
    if (known == name) return key;
  }
  return std::nullopt;
}

// 1..12 for the codes F1..F12.
std::optional<int> functionKeyNumber(std::string_view code) {
  if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(code.data() + 1, code.data() + code.size(), number);
  if (error != std::errc() || end != code.data() + code.size() || number < 1 || number > 12)
    return std::nullopt;
  return number;
}

// The digit of a key's place on the digit row, if it is there.
std::optional<char> digitRowDigit(std::string_view code) {
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') return code[5];
  return std::nullopt;
}

// The character of a key position on a US layout, for layouts whose key shows no ASCII character.
char usCharacter(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  if (const auto digit = digitRowDigit(code)) return *digit;
  if (code == "Minus") return '-';
  if (code == "BracketLeft") return '[';
  if (code == "BracketRight") return ']';
  if (code == "Backslash") return '\\';
  return 0;
}

// The one character `key` names, if it names exactly one.
std::optional<char32_t> singleCharacter(std::string_view key) {
  if (key.empty()) return std::nullopt;
  size_t at = 0;
  const auto character = decodeUtf8(key, at);
  if (!character || at != key.size()) return std::nullopt;
  return character;
}

// The key's character in the layout as Ctrl and Alt read it. The browser's key already carries
// Shift, which the window's layout character does not: where Shift may have changed it, and where
// it is not ASCII, the key's US character stands in.
char layoutCharacter(const BrowserKey& key) {
  if (const auto character = singleCharacter(key.key)) {
    if (*character >= 'A' && *character <= 'Z') return static_cast<char>(*character - 'A' + 'a');
    if (*character >= 'a' && *character <= 'z') return static_cast<char>(*character);
    if (*character >= 32 && *character < 127 && !key.shift) return static_cast<char>(*character);
  }
  return usCharacter(key.code);
}

}  // namespace

KeyDown translateBrowserKey(const BrowserKey& key) {
  if (key.meta) return asKeyDown(pressOnly());
  const KeyModifiers held{key.shift, key.ctrl && !key.altGraph, key.alt && !key.altGraph};
  if (const auto number = functionKeyNumber(key.code)) return asKeyDown(functionKeyPress(*number, held));
  const bool keypad = key.code.starts_with("Numpad");
  if (keypad && key.code != "NumpadEnter") {
    // The keypad's digits act as navigation keys when the browser says so.
    if (const auto named = namedKey(key.key)) return namedKeyDown(*named, held);
  } else if (const auto named = namedKey(key.code)) {
    return namedKeyDown(*named, held);
  }

  if (held.alt || held.ctrl) {
    // The keypad's characters have no control or Alt codes.
    if (keypad) return asKeyDown(pressOnly());
    return asKeyDown(chordPress(layoutCharacter(key), digitRowDigit(key.code), held));
  }
  const auto character = singleCharacter(key.key);
  const auto code = character ? cp437FromUnicode(*character) : std::nullopt;
  return asKeyDown(code ? typedCharacter(*code) : pressOnly());
}

bool pageKeepsKey(const BrowserKey& key, const KeyDown& down) {
  if (down.toggleFullScreen) return true;
  if (key.alt && !key.altGraph && !key.meta && (key.code == "ArrowLeft" || key.code == "ArrowRight"))
    return true;
  return down.event && (down.event->keystroke || down.event->kind == KeyEvent::Kind::Break);
}

ClipboardChord clipboardChord(const BrowserKey& key) {
  if (!key.shift || key.alt || key.altGraph || key.meta) return ClipboardChord::None;
  if (key.code == "Insert") return key.ctrl ? ClipboardChord::None : ClipboardChord::Paste;
  if (!key.ctrl) return ClipboardChord::None;
  switch (layoutCharacter(key)) {
    case 'v':
      return ClipboardChord::Paste;
    case 'y':
      return ClipboardChord::Copy;
    default:
      return ClipboardChord::None;
  }
}

}  // namespace zan::platform::web
