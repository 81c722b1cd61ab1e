// The key script parser and its table of named keys.
#include "platform/headless/key_script.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/cp437.h"

namespace zan::platform {

namespace {

KeyEvent character(uint8_t code) {
  return {KeyEvent::Kind::Press, Keystroke{false, code}};
}
KeyEvent extended(uint8_t scanCode) {
  return {KeyEvent::Kind::Press, Keystroke{true, scanCode}};
}

// PC scan codes of the letter keys A..Z, as Alt+letter reports them.
constexpr std::array<uint8_t, 26> kLetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

std::optional<KeyEvent> namedKey(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 4> kCharacters = {{
      {"Enter", 13},
      {"Esc", 27},
      {"Backspace", 8},
      {"Tab", 9},
  }};
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 17> kExtended = {{
      {"Del", 83},
      {"Ins", 82},
      {"Home", 71},
      {"End", 79},
      {"Left", 75},
      {"Right", 77},
      {"Up", 72},
      {"Down", 80},
      {"PgUp", 73},
      {"PgDn", 81},
      {"Shift+Tab", 15},
      {"Ctrl+Left", 115},
      {"Ctrl+Right", 116},
      {"Ctrl+Home", 119},
      {"Ctrl+End", 117},
      {"Ctrl+PgUp", 132},
      {"Ctrl+PgDn", 118},
  }};
  for (const auto& [known, code] : kCharacters) {
    if (known == name) return character(code);
  }
  for (const auto& [known, code] : kExtended) {
    if (known == name) return extended(code);
  }
  if (name == "Shift" || name == "Ctrl" || name == "Alt")
    return KeyEvent{KeyEvent::Kind::Press, std::nullopt};
  if (name == "Ctrl+Break") return KeyEvent{KeyEvent::Kind::Break, std::nullopt};
  if (name.size() >= 2 && name[0] == 'F') {
    int number = 0;
    for (const char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (name[1] == '0' || number < 1 || number > 12) return std::nullopt;
    return extended(static_cast<uint8_t>(number <= 10 ? 58 + number : 122 + number));
  }
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl+" && name[5] >= 'A' && name[5] <= 'Z') {
    return character(static_cast<uint8_t>(name[5] - 'A' + 1));
  }
  if (name.size() == 5 && name.substr(0, 4) == "Alt+") {
    const char key = name[4];
    if (key >= 'A' && key <= 'Z') return extended(kLetterScanCodes[static_cast<size_t>(key - 'A')]);
    if (key == '0') return extended(129);
    if (key >= '1' && key <= '9') return extended(static_cast<uint8_t>(120 + key - '1'));
  }
  return std::nullopt;
}

// Decodes one UTF-8 character at `at`, advancing it; nullopt for a malformed sequence.
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  int extra = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + static_cast<size_t>(extra) >= text.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<uint8_t>(text[at + static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  at += static_cast<size_t>(extra) + 1;
  return value;
}

}  // namespace

std::variant<std::vector<ScriptStep>, ScriptError> parseKeyScript(std::string_view script) {
  std::vector<ScriptStep> steps;
  int line = 1;
  int column = 1;
  size_t at = 0;
  while (at < script.size()) {
    const char c = script[at];
    if (c == '\n') {
      ++line;
      column = 1;
      ++at;
      continue;
    }
    if (c == '\r') {
      ++at;
      continue;
    }
    if (c == '{') {
      if (at + 1 < script.size() && script[at + 1] == '{') {
        steps.push_back({character('{'), {}});
        at += 2;
        column += 2;
        continue;
      }
      const size_t close = script.find('}', at + 1);
      const size_t newline = script.find('\n', at + 1);
      if (close == std::string_view::npos || (newline != std::string_view::npos && newline < close)) {
        return ScriptError{"a { without its closing }", line, column};
      }
      const std::string_view name = script.substr(at + 1, close - at - 1);
      if (name.substr(0, 5) == "snap ") {
        const std::string_view snapshot = name.substr(5);
        if (snapshot.empty() || snapshot.find_first_of("/\\ ") != std::string_view::npos ||
            snapshot[0] == '.') {
          return ScriptError{"a snapshot needs a plain name: {" + std::string(name) + "}", line, column};
        }
        steps.push_back({{}, std::string(snapshot)});
      } else if (auto event = namedKey(name)) {
        steps.push_back({*event, {}});
      } else {
        return ScriptError{"unknown key name {" + std::string(name) + "}", line, column};
      }
      column += static_cast<int>(close - at + 1);
      at = close + 1;
      continue;
    }
    const size_t start = at;
    const auto decoded = decodeUtf8(script, at);
    if (!decoded) return ScriptError{"malformed UTF-8", line, column};
    const auto code = cp437FromUnicode(*decoded);
    if (!code) {
      return ScriptError{
          "the character \"" + std::string(script.substr(start, at - start)) + "\" has no code page 437 code",
          line, column};
    }
    steps.push_back({character(*code), {}});
    ++column;
  }
  return steps;
}

}  // namespace zan::platform
