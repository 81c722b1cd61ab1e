// Pasted text into keystrokes, and the text grid into text.
#include "platform/clipboard_text.h"

#include <array>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace zan::platform {

namespace {

// Encoded into a buffer and made a string once: in the page every call that may throw is a trip
// through JavaScript, so one a row rather than one a cell.
std::string rowUtf8(const Frame& frame, int row) {
  std::array<char, kTextColumns * kUtf8MaxBytes> bytes{};
  size_t length = 0;
  for (int column = 0; column < kTextColumns; ++column) {
    length += writeUtf8(kCp437ToUnicode[frame.text[row * kTextColumns + column]], bytes.data() + length);
  }
  return std::string(bytes.data(), length);
}

}  // namespace

std::vector<Keystroke> pastedKeystrokes(std::string_view utf8) {
  std::vector<Keystroke> keystrokes;
  size_t at = 0;
  for (size_t read = 0; read < kPasteLimit && at < utf8.size(); ++read) {
    const auto decoded = decodeUtf8(utf8, at);
    if (!decoded) continue;
    if (*decoded == U'\r' || *decoded == U'\n') {
      // A CR LF is one line end.
      if (*decoded == U'\r' && at < utf8.size() && utf8[at] == '\n') ++at;
      keystrokes.push_back({false, kEnter});
    } else if (*decoded == U'\t') {
      keystrokes.push_back({false, kTab});
    } else if (const auto code = cp437FromUnicode(*decoded)) {
      keystrokes.push_back({false, *code});
    }
  }
  return keystrokes;
}

std::string textGridUtf8(const Frame& frame) {
  std::string text;
  for (int row = 0; row < kTextRows; ++row) text += rowUtf8(frame, row) + '\n';
  return text;
}

std::string screenTextToCopy(const Frame& frame) {
  std::string text;
  // Rows are added only once a later row has text, so the empty rows at the end never are.
  size_t lineEndsOwed = 0;
  for (int row = 0; row < kTextRows; ++row) {
    std::string line = rowUtf8(frame, row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) {
      text.append(lineEndsOwed, '\n');
      text += line;
      lineEndsOwed = 0;
    }
    ++lineEndsOwed;
  }
  return text;
}

}  // namespace zan::platform
