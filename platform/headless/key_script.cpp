// The key script parser and its table of named keys.
#include "platform/headless/key_script.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace zan::platform::headless {

namespace {

// The keystroke's flag tells the two builders apart: false marks the number as a character code,
// true marks it as a scan code.
KeyEvent character(uint8_t code) {
  return {KeyEvent::Kind::Press, Keystroke{false, code}};
}
KeyEvent extended(uint8_t scanCode) {
  return {KeyEvent::Kind::Press, Keystroke{true, scanCode}};
}

// Matches names exactly, upper and lower case included, and gives nothing for one it does not
// know, which read turns into an error. The tables go first; the function, Ctrl and Alt keys are
// then worked out from the name's length and last characters.
std::optional<KeyEvent> namedKey(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 4> kCharacters = {{
      {"Enter", kEnter},
      {"Esc", kEscape},
      {"Backspace", kBackspace},
      {"Tab", kTab},
  }};
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 17> kExtended = {{
      {"Del", kScanDel},
      {"Ins", kScanIns},
      {"Home", kScanHome},
      {"End", kScanEnd},
      {"Left", kScanLeft},
      {"Right", kScanRight},
      {"Up", kScanUp},
      {"Down", kScanDown},
      {"PgUp", kScanPgUp},
      {"PgDn", kScanPgDn},
      {"Shift+Tab", kScanShiftTab},
      {"Ctrl+Left", kScanCtrlLeft},
      {"Ctrl+Right", kScanCtrlRight},
      {"Ctrl+Home", kScanCtrlHome},
      {"Ctrl+End", kScanCtrlEnd},
      {"Ctrl+PgUp", kScanCtrlPgUp},
      {"Ctrl+PgDn", kScanCtrlPgDn},
  }};
  for (const auto& [known, code] : kCharacters) {
    if (known == name) return character(code);
  }
  for (const auto& [known, code] : kExtended) {
    if (known == name) return extended(code);
  }
  // A modifier pressed alone is a press without a keystroke, so it still counts as an event and
  // uses up one wait of the program.
  if (name == "Shift" || name == "Ctrl" || name == "Alt")
    return KeyEvent{KeyEvent::Kind::Press, std::nullopt};
  if (name == "Ctrl+Break") return KeyEvent{KeyEvent::Kind::Break, std::nullopt};
  // One or two digits at most: no longer number can wrap round into F1..F12.
  if ((name.size() == 2 || name.size() == 3) && name[0] == 'F' && name[1] != '0') {
    int number = 0;
    for (const char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    // F1 to F12 pass. F13 to F99 are refused here, and a leading zero such as F01 was already
    // turned away above.
    if (number > 12) return std::nullopt;
    // Two runs of scan codes: F10 gives kScanF1 + 9, F12 gives kScanF11 + 1.
    return extended(static_cast<uint8_t>(number <= 10 ? kScanF1 + number - 1 : kScanF11 + number - 11));
  }
  // The letter's distance from A is added to kCtrlA, so Ctrl+C gives kCtrlA + 2.
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl+" && name[5] >= 'A' && name[5] <= 'Z') {
    return character(static_cast<uint8_t>(kCtrlA + name[5] - 'A'));
  }
  if (name.size() == 5 && name.substr(0, 4) == "Alt+") {
    const char key = name[4];
    if (key >= 'A' && key <= 'Z') return extended(kAltLetterScanCodes[static_cast<size_t>(key - 'A')]);
    // 0 has a constant of its own because the digit run counts from 1: Alt+9 gives kScanAlt1 + 8.
    if (key == '0') return extended(kScanAlt0);
    if (key >= '1' && key <= '9') return extended(static_cast<uint8_t>(kScanAlt1 + key - '1'));
  }
  return std::nullopt;
}

// Counts a line or column on, stopping at the largest int: a script of more than 2^31 characters
// on one line can be held, and its positions must not overflow.
void advance(int& count, size_t by) {
  count = static_cast<int>(std::min(static_cast<size_t>(count) + by, static_cast<size_t>(INT_MAX)));
}

}  // namespace

std::string printableBytes(std::string_view bytes) {
  static constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::string shown;
  for (const char c : bytes) {
    // Unsigned first: where char is signed, a byte such as 0xE9 would be negative and the shift
    // below would index outside the digits. As 0xE9 it gives E, then 9.
    const auto code = static_cast<uint8_t>(c);
    if (code >= 0x20 && code < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHexDigits[code >> 4];
      shown += kHexDigits[code & 0x0F];
    }
  }
  return shown;
}

// Both check and next go through this one reader, so what was checked is what is played. Line
// breaks between steps type nothing; Enter has to be written as {Enter}.
std::variant<std::monostate, ScriptStep, ScriptError> KeyScript::read(std::string_view script,
                                                                      Position& position) {
  // These are references into the caller's position, so each change to them is kept for the next
  // call.
  auto& [at, line, column] = position;
  while (at < script.size() && (script[at] == '\n' || script[at] == '\r')) {
    if (script[at] == '\n') {
      advance(line, 1);
      column = 1;
    }
    ++at;
  }
  if (at == script.size()) return std::monostate{};
  if (script[at] == '{') {
    // Tested before the search for a closing brace, or {{ would be taken as the start of a name.
    if (at + 1 < script.size() && script[at + 1] == '{') {
      at += 2;
      advance(column, 2);
      return ScriptStep{character('{'), {}};
    }
    const size_t close = script.find('}', at + 1);
    // The line break is looked for inside the braces only: a long script stays one pass.
    const std::string_view name =
        close == std::string_view::npos ? std::string_view() : script.substr(at + 1, close - at - 1);
    if (close == std::string_view::npos || name.find('\n') != std::string_view::npos) {
      return ScriptError{"a { without its closing }", line, column};
    }
    ScriptStep step;
    if (name.substr(0, 5) == "snap ") {
      const std::string_view snapshot = name.substr(5);
      // The length 4 keeps the NUL in the set; a view made from the literal alone would stop
      // before it.
      if (snapshot.empty() ||
          snapshot.find_first_of(std::string_view("/\\ \0", 4)) != std::string_view::npos ||
          snapshot[0] == '.') {
        return ScriptError{"a snapshot needs a plain name: {" + printableBytes(name) + "}", line, column};
      }
      // A non-empty name is what marks a snapshot step, and its event stays at the default.
      step.snapshot = snapshot;
    } else if (auto event = namedKey(name)) {
      step.event = *event;
    } else {
      return ScriptError{"unknown key name {" + printableBytes(name) + "}", line, column};
    }
    // Both braces count: {Up} at column 1 has its close 3 bytes on, so the next step is at column
    // 5.
    advance(column, close - at + 1);
    at = close + 1;
    return step;
  }
  // decodeUtf8 moves the offset on, so the start is kept to quote the character's bytes in the
  // message.
  const size_t start = at;
  const auto decoded = decodeUtf8(script, at);
  if (!decoded) return ScriptError{"malformed UTF-8", line, column};
  const auto code = cp437FromUnicode(*decoded);
  if (!code) {
    char codePoint[16];
    std::snprintf(codePoint, sizeof codePoint, "U+%04X", static_cast<unsigned>(*decoded));
    return ScriptError{"the character \"" + printableBytes(script.substr(start, at - start)) + "\" (" +
                           codePoint + ") has no code page 437 code",
                       line, column};
  }
  // One column for each character, however many bytes it took.
  advance(column, 1);
  return ScriptStep{character(*code), {}};
}

std::variant<KeyScript, ScriptError> KeyScript::check(std::string text) {
  Position position;
  for (;;) {
    auto step = read(text, position);
    if (auto* error = std::get_if<ScriptError>(&step)) return std::move(*error);
    if (std::holds_alternative<std::monostate>(step)) break;
  }
  // The text is moved only now, since read looked into it until here. The new script starts from a
  // fresh position, not from the one used for checking.
  return KeyScript(std::move(text));
}

std::optional<ScriptStep> KeyScript::next() {
  // The whole script was checked before it was played: a step is there or the script has ended.
  auto step = read(text_, position_);
  if (auto* found = std::get_if<ScriptStep>(&step)) return std::move(*found);
  return std::nullopt;
}

std::variant<std::vector<ScriptStep>, ScriptError> parseKeyScript(std::string_view script) {
  auto checked = KeyScript::check(std::string(script));
  if (auto* error = std::get_if<ScriptError>(&checked)) return std::move(*error);
  auto& keyScript = std::get<KeyScript>(checked);
  // Unlike playing through next, this holds every step in memory at once.
  std::vector<ScriptStep> steps;
  while (auto step = keyScript.next()) steps.push_back(std::move(*step));
  return steps;
}

}  // namespace zan::platform::headless
