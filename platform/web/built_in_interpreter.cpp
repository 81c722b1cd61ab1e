// The stand-in interpreter's line editing and its two answers.
#include "platform/web/built_in_interpreter.h"

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace zan::platform::web {

namespace {

// Starts with its own line break, so an answer that ends in it needs none before the prompt; run()
// relies on this for a blank line.
constexpr std::string_view kPrompt = "\r\nC:\\>";

// Trims blanks at both ends, then compares without regard to case: "  Exit " becomes "Exit" and
// matches, while "EXIT X" fails on its length.
bool isExit(std::string_view line) {
  const auto first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  line = line.substr(first, line.find_last_not_of(' ') - first + 1);
  if (line.size() != 4) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char upper = line[i] >= 'a' && line[i] <= 'z' ? static_cast<char>(line[i] - 'a' + 'A') : line[i];
    if (upper != "EXIT"[i]) return false;
  }
  return true;
}

// Each round steps back, overwrites the character with a blank and steps back again.
std::string erased(size_t characters) {
  std::string output;
  for (size_t i = 0; i < characters; ++i) output += "\b \b";
  return output;
}

}  // namespace

std::string BuiltInInterpreter::greeting() {
  return "ZAN web version: there is no command interpreter here. Type EXIT to return.\r\n" +
         std::string(kPrompt);
}

BuiltInInterpreter::Reply BuiltInInterpreter::type(const KeyEvent& event) {
  if (event.kind == KeyEvent::Kind::Break) {
    line_.clear();
    return {"^C\r\n" + std::string(kPrompt), false};
  }
  // An extended keystroke's code is not a character, so it must not reach the switch or the line.
  if (!event.keystroke || event.keystroke->extended) return {};
  const uint8_t code = event.keystroke->code;
  switch (code) {
    case kEnter:
      return run();
    case kBackspace:
      if (line_.empty()) return {};
      line_.pop_back();
      return {erased(1), false};
    case kEscape: {
      const size_t typed = line_.size();
      line_.clear();
      return {erased(typed), false};
    }
    case kCtrlC:
      line_.clear();
      return {"^C\r\n" + std::string(kPrompt), false};
    default:
      break;
  }
  // Codes from 0x80 up pass as code page 437 characters; this needs `code` to be unsigned.
  if (code < 0x20 || code == 0x7F) return {};
  // Tested after the switch, so a full line of 75 still takes Enter, Backspace and Esc.
  if (line_.size() >= kLineLimit) return {"\a", false};
  // The line keeps one byte for each character though the echo may be several bytes of UTF-8, so
  // size() and pop_back() count characters.
  line_ += static_cast<char>(code);
  std::string echo;
  appendUtf8(echo, kCp437ToUnicode[code]);
  return {echo, false};
}

BuiltInInterpreter::Reply BuiltInInterpreter::run() {
  // A moved-from string has unspecified contents, so the clear() below is what guarantees an empty
  // next line.
  const std::string line = std::move(line_);
  line_.clear();
  if (isExit(line)) return {"\r\n", true};
  if (line.find_first_not_of(' ') == std::string::npos) return {std::string(kPrompt), false};
  return {"\r\nBad command or file name\r\n" + std::string(kPrompt), false};
}

}  // namespace zan::platform::web
