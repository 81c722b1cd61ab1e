// The editing keys of an answer line, their control-key twins, the 255-byte limit and the words
// that Ctrl+Left and Ctrl+Right move by.
#include "console/line_editor.h"

#include <algorithm>

namespace zan::console {

namespace {

namespace byte {
constexpr uint8_t kCtrlB = 2;
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kCtrlE = 5;
constexpr uint8_t kCtrlF = 6;
constexpr uint8_t kCtrlG = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kCtrlJ = 10;
constexpr uint8_t kCtrlK = 11;
constexpr uint8_t kCtrlL = 12;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kCtrlN = 14;
constexpr uint8_t kCtrlR = 18;
constexpr uint8_t kCtrlT = 20;
constexpr uint8_t kCtrlU = 21;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCtrlBackslash = 28;
constexpr uint8_t kCtrlCloseBracket = 29;
}  // namespace byte

namespace scan {
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kIns = 82;
constexpr uint8_t kDel = 83;
constexpr uint8_t kCtrlLeft = 115;
constexpr uint8_t kCtrlRight = 116;
constexpr uint8_t kCtrlEnd = 117;
constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;
}  // namespace scan

constexpr size_t kTabStop = 8;

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

EditOutcome LineEditor::apply(platform::Keystroke keystroke) {
  const std::string lineBefore = line_;
  const size_t cursorBefore = cursor_;
  const bool insertBefore = insert_;
  // The actions report beeps, submits and breaks; every other outcome is read off the change.
  const EditOutcome acted =
      keystroke.extended ? applyExtended(keystroke.code) : applyCharacter(keystroke.code);
  if (acted != EditOutcome::Silent) return acted;
  if (line_ != lineBefore) return EditOutcome::Edited;
  if (cursor_ != cursorBefore || insert_ != insertBefore) return EditOutcome::Moved;
  return EditOutcome::Silent;
}

EditOutcome LineEditor::applyCharacter(uint8_t character) {
  switch (character) {
    case byte::kEnter:
      leaveInsertMode();
      return EditOutcome::Submit;
    case byte::kCtrlC:
      return EditOutcome::Break;
    case byte::kBackspace:
      return backspace();
    case byte::kTab:
      return type(std::string(kTabStop - cursor_ % kTabStop, ' '));
    case byte::kCtrlCloseBracket:
      return applyExtended(scan::kLeft);
    case byte::kCtrlBackslash:
      return applyExtended(scan::kRight);
    case byte::kCtrlK:
      return applyExtended(scan::kHome);
    case byte::kCtrlN:
      return applyExtended(scan::kEnd);
    case byte::kCtrlB:
      return applyExtended(scan::kCtrlLeft);
    case byte::kCtrlF:
      return applyExtended(scan::kCtrlRight);
    case byte::kCtrlE:
      return applyExtended(scan::kCtrlEnd);
    case byte::kCtrlR:
      return applyExtended(scan::kIns);
    case byte::kEsc:
    case byte::kCtrlU:
      line_.clear();
      cursor_ = 0;
      leaveInsertMode();
      return EditOutcome::Silent;
    case byte::kCtrlJ:
      leaveInsertMode();
      return EditOutcome::Silent;
    case byte::kCtrlG:
    case byte::kCtrlL:
      return EditOutcome::Beep;
    case byte::kCtrlT:
      return EditOutcome::Silent;
    default:
      return type(std::string(1, static_cast<char>(character)));
  }
}

EditOutcome LineEditor::applyExtended(uint8_t scanCode) {
  switch (scanCode) {
    case scan::kHome:
      cursor_ = 0;
      leaveInsertMode();
      return EditOutcome::Silent;
    case scan::kEnd:
      cursor_ = line_.size();
      leaveInsertMode();
      return EditOutcome::Silent;
    case scan::kLeft:
      if (cursor_ > 0) --cursor_;
      leaveInsertMode();
      return EditOutcome::Silent;
    case scan::kRight:
      return moveRight();
    case scan::kCtrlLeft:
      cursor_ = previousWordStart();
      leaveInsertMode();
      return EditOutcome::Silent;
    case scan::kCtrlRight:
      cursor_ = nextWordStart();
      leaveInsertMode();
      return EditOutcome::Silent;
    case scan::kCtrlEnd:
      line_.erase(cursor_);
      leaveInsertMode();
      return EditOutcome::Silent;
    case scan::kIns:
      insert_ = !insert_;
      return EditOutcome::Silent;
    case scan::kDel:
      return deleteUnderCursor();
    case scan::kF11:
    case scan::kF12:
      return EditOutcome::Silent;
    default:
      if (scanCode >= scan::kF1 && scanCode <= scan::kF10) return EditOutcome::Silent;
      // Every other extended key, listed or unknown, has no action and beeps.
      return EditOutcome::Beep;
  }
}

EditOutcome LineEditor::type(std::string_view characters) {
  const size_t length =
      insert_ ? line_.size() + characters.size() : std::max(line_.size(), cursor_ + characters.size());
  if (length > kMaxLength) return EditOutcome::Beep;
  if (insert_) {
    line_.insert(cursor_, characters);
  } else {
    line_.replace(cursor_, std::min(characters.size(), line_.size() - cursor_), characters);
  }
  cursor_ += characters.size();
  return EditOutcome::Silent;
}

EditOutcome LineEditor::backspace() {
  if (cursor_ > 0) {
    --cursor_;
    line_.erase(cursor_, 1);
  } else if (!line_.empty()) {
    // Quirk: Line editing as it always was
    // At the first position Backspace deletes the character under the cursor.
    line_.erase(0, 1);
  }
  return EditOutcome::Silent;
}

EditOutcome LineEditor::deleteUnderCursor() {
  if (cursor_ < line_.size()) line_.erase(cursor_, 1);
  return EditOutcome::Silent;
}

EditOutcome LineEditor::moveRight() {
  if (cursor_ == line_.size()) {
    if (line_.size() == kMaxLength) return EditOutcome::Beep;
    // Quirk: Line editing as it always was
    // Right at the end of the line types a blank.
    line_ += ' ';
  }
  ++cursor_;
  leaveInsertMode();
  return EditOutcome::Silent;
}

size_t LineEditor::previousWordStart() const {
  size_t index = cursor_;
  while (index > 0 && !isWordCharacter(line_[index - 1])) --index;
  while (index > 0 && isWordCharacter(line_[index - 1])) --index;
  return index;
}

size_t LineEditor::nextWordStart() const {
  size_t index = cursor_;
  while (index < line_.size() && isWordCharacter(line_[index])) ++index;
  while (index < line_.size() && !isWordCharacter(line_[index])) ++index;
  return index;
}

}  // namespace zan::console
