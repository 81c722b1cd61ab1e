// The editing keys of an answer line, their control-key twins, the 255-byte limit and the words
// that Ctrl+Left and Ctrl+Right move by.
#include "console/line_editor.h"

#include <algorithm>
#include <string_view>

#include "platform/key_codes.h"

namespace zan::console {

namespace {

// Applies one keystroke at a time to a line of text, an editing position and an insert flag.
// Characters and extended keys take separate switches, and several control characters are passed
// on to the extended switch so that both keys share one action. The actions mostly return Silent
// even after a change, and apply then works out the real outcome by comparing the state with its
// copies. Throughout, the cursor stays between 0 and the line's length, which stays within the
// limit.
constexpr size_t kTabStop = 8;

// Only ASCII letters and digits count, so punctuation and bytes from 128 up separate words as
// blanks do.
bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

EditOutcome LineEditor::apply(platform::Keystroke keystroke) {
  const size_t cursorBefore = cursor_;
  const bool insertBefore = insert_;
  // The actions report beeps, submits and breaks; every other outcome is read off the change,
  // which edit() notes as it makes it rather than each key comparing a copy of the line.
  edited_ = false;
  const EditOutcome acted =
      keystroke.extended ? applyExtended(keystroke.code) : applyCharacter(keystroke.code);
  if (acted != EditOutcome::Silent) return acted;
  if (edited_) return EditOutcome::Edited;
  if (cursor_ != cursorBefore || insert_ != insertBefore) return EditOutcome::Moved;
  return EditOutcome::Silent;
}

EditOutcome LineEditor::applyCharacter(uint8_t character) {
  switch (character) {
    case platform::kEnter:
      leaveInsertMode();
      return EditOutcome::Submit;
    case platform::kCtrlC:
      return EditOutcome::Break;
    case platform::kBackspace:
      return backspace();
    case platform::kTab:
      return type(std::string(kTabStop - cursor_ % kTabStop, ' '));
    case platform::kCtrlCloseBracket:
      return applyExtended(platform::kScanLeft);
    case platform::kCtrlBackslash:
      return applyExtended(platform::kScanRight);
    case platform::kCtrlK:
      return applyExtended(platform::kScanHome);
    case platform::kCtrlN:
      return applyExtended(platform::kScanEnd);
    case platform::kCtrlB:
      return applyExtended(platform::kScanCtrlLeft);
    case platform::kCtrlF:
      return applyExtended(platform::kScanCtrlRight);
    case platform::kCtrlE:
      return applyExtended(platform::kScanCtrlEnd);
    case platform::kCtrlR:
      return applyExtended(platform::kScanIns);
    case platform::kEscape:
    case platform::kCtrlU:
      edit(0, line_.size(), {});
      cursor_ = 0;
      leaveInsertMode();
      return EditOutcome::Silent;
    case platform::kCtrlJ:
      leaveInsertMode();
      return EditOutcome::Silent;
    case platform::kCtrlG:
    case platform::kCtrlL:
      return EditOutcome::Beep;
    case platform::kCtrlT:
      return EditOutcome::Silent;
    default:
      return type(std::string(1, static_cast<char>(character)));
  }
}

EditOutcome LineEditor::applyExtended(uint8_t scanCode) {
  switch (scanCode) {
    case platform::kScanHome:
      cursor_ = 0;
      leaveInsertMode();
      return EditOutcome::Silent;
    case platform::kScanEnd:
      cursor_ = line_.size();
      leaveInsertMode();
      return EditOutcome::Silent;
    case platform::kScanLeft:
      if (cursor_ > 0) --cursor_;
      leaveInsertMode();
      return EditOutcome::Silent;
    case platform::kScanRight:
      return moveRight();
    case platform::kScanCtrlLeft:
      cursor_ = previousWordStart();
      leaveInsertMode();
      return EditOutcome::Silent;
    case platform::kScanCtrlRight:
      cursor_ = nextWordStart();
      leaveInsertMode();
      return EditOutcome::Silent;
    case platform::kScanCtrlEnd:
      edit(cursor_, line_.size() - cursor_, {});
      leaveInsertMode();
      return EditOutcome::Silent;
    case platform::kScanIns:
      insert_ = !insert_;
      return EditOutcome::Silent;
    case platform::kScanDel:
      return deleteUnderCursor();
    case platform::kScanF11:
    case platform::kScanF12:
      return EditOutcome::Silent;
    default:
      if (scanCode >= platform::kScanF1 && scanCode <= platform::kScanF10) return EditOutcome::Silent;
      // Every other extended key, listed or unknown, has no action and beeps.
      return EditOutcome::Beep;
  }
}

EditOutcome LineEditor::type(std::string_view characters) {
  const size_t length =
      insert_ ? line_.size() + characters.size() : std::max(line_.size(), cursor_ + characters.size());
  if (length > kMaxLength) return EditOutcome::Beep;
  edit(cursor_, insert_ ? 0 : std::min(characters.size(), line_.size() - cursor_), characters);
  cursor_ += characters.size();
  return EditOutcome::Silent;
}

void LineEditor::edit(size_t at, size_t count, std::string_view replacement) {
  // Typing over a character with the same one leaves the line as it was.
  if (line_.compare(at, count, replacement) == 0) return;
  line_.replace(at, count, replacement);
  edited_ = true;
}

EditOutcome LineEditor::backspace() {
  if (cursor_ > 0) {
    --cursor_;
    edit(cursor_, 1, {});
  } else if (!line_.empty()) {
    // Quirk: Line editing as it always was
    // At the first position Backspace deletes the character under the cursor.
    edit(0, 1, {});
  }
  return EditOutcome::Silent;
}

EditOutcome LineEditor::deleteUnderCursor() {
  if (cursor_ < line_.size()) edit(cursor_, 1, {});
  return EditOutcome::Silent;
}

EditOutcome LineEditor::moveRight() {
  if (cursor_ == line_.size()) {
    if (line_.size() == kMaxLength) return EditOutcome::Beep;
    // Quirk: Line editing as it always was
    // Right at the end of the line types a blank.
    edit(line_.size(), 0, " ");
  }
  ++cursor_;
  leaveInsertMode();
  return EditOutcome::Silent;
}

// Skips separators to the left, then the word before them. In "AB CD", index 4 goes to 3, and 3
// goes to 0.
size_t LineEditor::previousWordStart() const {
  size_t index = cursor_;
  while (index > 0 && !isWordCharacter(line_[index - 1])) --index;
  while (index > 0 && isWordCharacter(line_[index - 1])) --index;
  return index;
}

// Skips the rest of the current word, then the separators after it: in "AB CD", index 0 goes to 3.
// Without a later word it stops at the line's end.
size_t LineEditor::nextWordStart() const {
  size_t index = cursor_;
  while (index < line_.size() && isWordCharacter(line_[index])) ++index;
  while (index < line_.size() && !isWordCharacter(line_[index])) ++index;
  return index;
}

}  // namespace zan::console
