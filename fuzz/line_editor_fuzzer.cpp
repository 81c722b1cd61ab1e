// The line editor on a sequence of keystrokes, each checked against a plain model of the editing
// keys: the line, the cursor and the insert mode after every key, and what the key reports.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/line_editor.h"
#include "fuzz/fuzz_check.h"
#include "platform/host.h"

namespace {

using zan::console::EditOutcome;
using zan::console::LineEditor;
using zan::fuzz::require;
using zan::platform::Keystroke;

constexpr size_t kLongestLine = LineEditor::kMaxLength;
constexpr size_t kTabStop = 8;

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// What the model expects a key to report besides the change it makes.
enum class Expected { Change, Beep, Submit, Break };

// The input line as the table of editing keys describes it.
struct Model {
  std::string line;
  size_t cursor = 0;
  bool insert = false;

  [[nodiscard]] bool wordStartsAt(size_t index) const {
    return index < line.size() && isWordCharacter(line[index]) &&
           (index == 0 || !isWordCharacter(line[index - 1]));
  }

  // Characters typed one after another, or refused whole when the line would pass its limit.
  Expected type(const std::string& characters) {
    const size_t length =
        insert ? line.size() + characters.size() : std::max(line.size(), cursor + characters.size());
    if (length > kLongestLine) return Expected::Beep;
    for (const char c : characters) {
      if (insert || cursor == line.size()) {
        line.insert(cursor, 1, c);
      } else {
        line[cursor] = c;
      }
      ++cursor;
    }
    return Expected::Change;
  }

  Expected move(size_t to) {
    cursor = to;
    insert = false;
    return Expected::Change;
  }

  Expected home() { return move(0); }
  Expected end() { return move(line.size()); }
  Expected left() { return move(cursor > 0 ? cursor - 1 : 0); }
  Expected right() {
    if (cursor == line.size()) {
      if (line.size() == kLongestLine) return Expected::Beep;
      line += ' ';
    }
    return move(cursor + 1);
  }
  // The start of the nearest word before the cursor, else the first position.
  Expected previousWord() {
    size_t to = cursor;
    while (to > 0 && !wordStartsAt(to - 1)) --to;
    return move(to > 0 ? to - 1 : 0);
  }
  // The start of the nearest word after the cursor, else behind the last character.
  Expected nextWord() {
    size_t to = cursor + 1;
    while (to < line.size() && !wordStartsAt(to)) ++to;
    return move(std::min(to, line.size()));
  }
  Expected deleteToEnd() {
    line.resize(cursor);
    return move(cursor);
  }
  Expected erase() {
    line.clear();
    return move(0);
  }
  Expected toggleInsert() {
    insert = !insert;
    return Expected::Change;
  }
  Expected deleteUnderCursor() {
    if (cursor < line.size()) line.erase(cursor, 1);
    return Expected::Change;
  }
  Expected backspace() {
    if (cursor > 0) {
      --cursor;
      line.erase(cursor, 1);
    } else if (!line.empty()) {
      line.erase(0, 1);
    }
    return Expected::Change;
  }

  Expected applyCharacter(uint8_t code) {
    switch (code) {
      case 13:  // Enter, Ctrl+M
        insert = false;
        return Expected::Submit;
      case 3:  // Ctrl+C
        return Expected::Break;
      case 8:  // Backspace, Ctrl+H
        return backspace();
      case 9:  // Tab, Ctrl+I
        return type(std::string(kTabStop - cursor % kTabStop, ' '));
      case 29:  // Ctrl+]
        return left();
      case 28:  // Ctrl+backslash
        return right();
      case 11:  // Ctrl+K
        return home();
      case 14:  // Ctrl+N
        return end();
      case 2:  // Ctrl+B
        return previousWord();
      case 6:  // Ctrl+F
        return nextWord();
      case 5:  // Ctrl+E
        return deleteToEnd();
      case 27:  // Esc
      case 21:  // Ctrl+U
        return erase();
      case 18:  // Ctrl+R
        return toggleInsert();
      case 10:  // Ctrl+J
        insert = false;
        return Expected::Change;
      case 7:   // Ctrl+G
      case 12:  // Ctrl+L
        return Expected::Beep;
      case 20:  // Ctrl+T
        return Expected::Change;
      default:
        return type(std::string(1, static_cast<char>(code)));
    }
  }

  Expected applyExtended(uint8_t scanCode) {
    switch (scanCode) {
      case 71:
        return home();
      case 79:
        return end();
      case 75:
        return left();
      case 77:
        return right();
      case 115:  // Ctrl+Left
        return previousWord();
      case 116:  // Ctrl+Right
        return nextWord();
      case 117:  // Ctrl+End
        return deleteToEnd();
      case 82:  // Ins
        return toggleInsert();
      case 83:  // Del
        return deleteUnderCursor();
      case 133:  // F11
      case 134:  // F12
        return Expected::Change;
      default:
        // F1 to F10 do nothing; every other extended key beeps.
        return scanCode >= 59 && scanCode <= 68 ? Expected::Change : Expected::Beep;
    }
  }
};

// One keystroke: which kind, what it reports, and that the editor ends where the model does.
bool applyAndCheck(LineEditor& editor, Model& model, Keystroke keystroke) {
  const std::string lineBefore = editor.line();
  const size_t cursorBefore = editor.cursor();
  const bool insertBefore = editor.insertMode();
  const Model modelBefore = model;
  const EditOutcome outcome = editor.apply(keystroke);
  const Expected expected =
      keystroke.extended ? model.applyExtended(keystroke.code) : model.applyCharacter(keystroke.code);
  if (expected == Expected::Beep) model = modelBefore;

  require(editor.line().size() <= kLongestLine, "the line never exceeds 255 bytes");
  require(editor.cursor() <= editor.line().size(), "the cursor stays within the line");
  require(editor.line() == model.line, "the line is what the editing keys make of it");
  require(editor.cursor() == model.cursor, "the cursor is where the editing keys put it");
  require(editor.insertMode() == model.insert, "the insert mode is what the editing keys leave");

  const bool lineChanged = editor.line() != lineBefore;
  const bool moved = editor.cursor() != cursorBefore || editor.insertMode() != insertBefore;
  switch (expected) {
    case Expected::Beep:
      require(outcome == EditOutcome::Beep, "a refused or unknown key beeps");
      break;
    case Expected::Submit:
      require(outcome == EditOutcome::Submit, "Enter submits the line");
      break;
    case Expected::Break:
      require(outcome == EditOutcome::Break, "Ctrl+C abandons the entry");
      break;
    case Expected::Change:
      require(outcome == (lineChanged ? EditOutcome::Edited
                          : moved     ? EditOutcome::Moved
                                      : EditOutcome::Silent),
              "the outcome tells what the key changed");
      break;
  }
  return outcome != EditOutcome::Submit && outcome != EditOutcome::Break;
}

}  // namespace

// Each keystroke is two bytes: the first's low bit says character or extended key and its next
// four bits repeat the key up to 16 times (so that a full line is within reach); the second is the
// character or scan code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LineEditor editor;
  Model model;
  for (size_t at = 0; at + 1 < size; at += 2) {
    const Keystroke keystroke{(data[at] & 1) != 0, data[at + 1]};
    const int repeats = ((data[at] >> 1) & 0xF) + 1;
    for (int i = 0; i < repeats; ++i) {
      if (!applyAndCheck(editor, model, keystroke)) return 0;
    }
  }
  return 0;
}
