// The key script parser on arbitrary bytes: a refusal says where, within the input, in printable
// ASCII; an accepted script plays one step for each of its characters and braces, with sane
// snapshot names and function keys, and stays ended once it has run out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/headless/key_script.h"

namespace {

using zan::fuzz::require;
using zan::platform::headless::KeyScript;
using zan::platform::headless::ScriptError;
using zan::platform::headless::ScriptStep;

void checkRefusal(std::string_view script, const ScriptError& error) {
  require(!error.message.empty(), "a refusal says what is wrong");
  for (const char c : error.message) {
    require(static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x7F,
            "a refusal's message is printable ASCII");
  }
  // The lines of the input, without their line feeds.
  std::vector<std::string_view> lines;
  for (size_t start = 0;;) {
    const size_t end = script.find('\n', start);
    lines.push_back(
        script.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  require(error.line >= 1 && static_cast<size_t>(error.line) <= lines.size(),
          "a refusal's line is in the input");
  // A column counts a character or a byte of a name, so it never passes the line's bytes.
  require(error.column >= 1 &&
              static_cast<size_t>(error.column) <= lines[static_cast<size_t>(error.line - 1)].size(),
          "a refusal's column is in its line");
}

// Checks the step a `{...}` gave against its name.
void checkNamedStep(std::string_view name, const ScriptStep& step) {
  if (name.substr(0, 5) == "snap ") {
    const std::string_view snapshot = name.substr(5);
    require(step.snapshot == snapshot, "{snap NAME} takes the snapshot NAME");
    require(!snapshot.empty(), "a snapshot's name is not empty");
    require(snapshot.find('\0') == std::string_view::npos, "a snapshot's name holds no NUL");
    require(snapshot.find('/') == std::string_view::npos, "a snapshot's name holds no /");
    return;
  }
  require(step.snapshot.empty(), "only {snap NAME} takes a snapshot");
  if (name.size() >= 2 && name[0] == 'F' && name[1] >= '0' && name[1] <= '9') {
    int number = 0;
    for (const char c : name.substr(1)) {
      require(c >= '0' && c <= '9', "a function key is F and its number");
      number = number * 10 + (c - '0');
      require(number <= 12, "a function key is numbered 1 to 12");
    }
    require(number >= 1 && name[1] != '0', "a function key is numbered 1 to 12, written plainly");
    const int scanCode = number <= 10 ? 58 + number : 122 + number;
    require(step.event.keystroke && step.event.keystroke->extended && step.event.keystroke->code == scanCode,
            "a function key types its scan code");
  }
}

// Walks an accepted script on its own and checks each step it plays against the text it came from.
void checkAccepted(std::string_view script, KeyScript& played) {
  size_t at = 0;
  for (;;) {
    while (at < script.size() && (script[at] == '\n' || script[at] == '\r')) ++at;
    const std::optional<ScriptStep> step = played.next();
    if (at == script.size()) {
      require(!step, "an accepted script plays no more steps than it has");
      break;
    }
    require(step.has_value(), "an accepted script plays a step for each character and brace");
    if (script[at] == '{' && at + 1 < script.size() && script[at + 1] == '{') {
      require(step->snapshot.empty() && step->event.keystroke && !step->event.keystroke->extended &&
                  step->event.keystroke->code == '{',
              "{{ types {");
      at += 2;
    } else if (script[at] == '{') {
      const size_t close = script.find('}', at);
      const size_t newline = script.find('\n', at);
      require(close != std::string_view::npos && (newline == std::string_view::npos || close < newline),
              "a { without its } on the same line is refused");
      checkNamedStep(script.substr(at + 1, close - at - 1), *step);
      at = close + 1;
    } else {
      const auto lead = static_cast<uint8_t>(script[at]);
      require(step->snapshot.empty() && step->event.kind == zan::platform::KeyEvent::Kind::Press &&
                  step->event.keystroke && !step->event.keystroke->extended &&
                  step->event.keystroke->code != 0,
              "a character types one plain keystroke");
      if (lead >= 0x20 && lead < 0x7F) {
        require(step->event.keystroke->code == lead, "a printable ASCII character types itself");
      }
      // The character's continuation bytes belong to it.
      for (++at; at < script.size() && (static_cast<uint8_t>(script[at]) & 0xC0) == 0x80;) ++at;
    }
  }
  require(!played.next(), "an ended script stays ended");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script = zan::fuzz::asBytes(data, size);
  auto checked = KeyScript::check(std::string(script));
  if (const auto* error = std::get_if<ScriptError>(&checked)) {
    checkRefusal(script, *error);
  } else {
    checkAccepted(script, std::get<KeyScript>(checked));
  }
  return 0;
}
