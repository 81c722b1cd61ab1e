// The line editor on a sequence of keystrokes, checked after every key against what must hold
// whatever the key: the line within its limit, the cursor within the line, the outcome it reports
// matching the change it made, and a typed character landing where the cursor was.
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

// A character that goes into the line as it is typed (every control key has another meaning).
bool isTypedCharacter(Keystroke keystroke) {
  return !keystroke.extended && keystroke.code >= 32;
}

// The editor under check, with the line as it stood before the next key: kept from key to key and
// copied only when a key changes it, as a copy per key would cost more than the key.
class CheckedEditor {
 public:
  CheckedEditor() { lineBefore_.reserve(LineEditor::kMaxLength); }

  // One keystroke; false when it ended the entry.
  bool apply(Keystroke keystroke);

 private:
  LineEditor editor_;
  std::string lineBefore_;
};

bool CheckedEditor::apply(Keystroke keystroke) {
  const LineEditor& editor = editor_;
  const std::string& lineBefore = lineBefore_;
  const size_t cursorBefore = editor.cursor();
  const bool insertBefore = editor.insertMode();
  const EditOutcome outcome = editor_.apply(keystroke);

  require(editor.line().size() <= LineEditor::kMaxLength, "the line never exceeds 255 bytes");
  require(editor.cursor() <= editor.line().size(), "the cursor stays within the line");

  const bool lineChanged = editor.line() != lineBefore;
  const bool moved = editor.cursor() != cursorBefore || editor.insertMode() != insertBefore;
  switch (outcome) {
    case EditOutcome::Edited:
      require(lineChanged, "an edit changes the line");
      break;
    case EditOutcome::Moved:
      require(!lineChanged && moved, "a move changes only the cursor or the mode");
      break;
    case EditOutcome::Beep:
    case EditOutcome::Silent:
      require(!lineChanged && !moved, "a key that beeps or does nothing changes nothing");
      break;
    case EditOutcome::Submit:
    case EditOutcome::Break:
      require(!lineChanged && editor.cursor() == cursorBefore, "ending the entry leaves the line as it is");
      break;
  }

  if (isTypedCharacter(keystroke)) {
    // A character goes in at the cursor (inserted in insert mode or at the end, else over the one
    // there), refused only when that would make the line longer than its limit.
    const bool grows = insertBefore || cursorBefore == lineBefore.size();
    if (grows && lineBefore.size() == LineEditor::kMaxLength) {
      require(outcome == EditOutcome::Beep, "a character that does not fit beeps");
    } else {
      require(editor.cursor() == cursorBefore + 1, "a typed character moves the cursor on by one");
      require(editor.line().size() == lineBefore.size() + (grows ? 1 : 0),
              "a typed character is inserted in insert mode or at the end, else it overwrites");
      require(static_cast<uint8_t>(editor.line()[cursorBefore]) == keystroke.code,
              "a typed character lands where the cursor was");
    }
  }
  if (lineChanged) lineBefore_ = editor.line();
  return outcome != EditOutcome::Submit && outcome != EditOutcome::Break;
}

}  // namespace

// Each keystroke is two bytes: the first's low bit says character or extended key and its next
// four bits repeat the key up to 16 times (so that a full line is within reach); the second is the
// character or scan code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckedEditor editor;
  for (size_t at = 0; at + 1 < size; at += 2) {
    const Keystroke keystroke{(data[at] & 1) != 0, data[at + 1]};
    const int repeats = ((data[at] >> 1) & 0xF) + 1;
    for (int i = 0; i < repeats; ++i) {
      if (!editor.apply(keystroke)) return 0;
    }
  }
  return 0;
}
