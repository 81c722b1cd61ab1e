// The input line of an answer being typed: its text, the editing position and the insert mode, and
// what each keystroke does to them. Pure: it draws nothing and sounds nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace zan::console {

/// What one keystroke did to the input line.
enum class EditOutcome {
  Edited,  ///< the text changed (the cursor and the mode may have changed too)
  Moved,   ///< only the cursor's position or the insert mode changed
  Beep,    ///< nothing changed and the bell should sound
  Silent,  ///< nothing changed
  Submit,  ///< Enter: the answer is the whole line
  Break,   ///< Ctrl+C: the entry is abandoned
};

/// The input line: up to 255 bytes, an editing position and the insert mode, changed one keystroke
/// at a time. Each entry starts with a fresh editor.
class LineEditor {
 public:
  /// The longest line, in bytes.
  static constexpr size_t kMaxLength = 255;

  /// An empty line, the cursor at index 0, overwrite mode.
  LineEditor() = default;

  /// Acts on one keystroke as the line entry keys do (characters as bytes, other keys by scan
  /// code). A keystroke that would make the line longer than `kMaxLength` changes nothing and
  /// gives `Beep`.
  EditOutcome apply(platform::Keystroke keystroke);

  /// The text typed so far, code page 437 bytes.
  [[nodiscard]] const std::string& line() const { return line_; }
  /// The editing position, 0 to the line's length.
  [[nodiscard]] size_t cursor() const { return cursor_; }
  /// True in insert mode, false in overwrite mode.
  [[nodiscard]] bool insertMode() const { return insert_; }

 private:
  EditOutcome applyCharacter(uint8_t character);
  EditOutcome applyExtended(uint8_t scanCode);
  EditOutcome type(std::string_view characters);
  // Every change of the line goes through here: replaces up to `count` bytes at `at` with
  // `replacement` and sets edited_ when that changes the line.
  void edit(size_t at, size_t count, std::string_view replacement);
  EditOutcome backspace();
  EditOutcome deleteUnderCursor();
  EditOutcome moveRight();
  void leaveInsertMode() { insert_ = false; }
  [[nodiscard]] size_t previousWordStart() const;
  [[nodiscard]] size_t nextWordStart() const;

  std::string line_;
  size_t cursor_ = 0;
  bool insert_ = false;
  bool edited_ = false;  // the line changed during the keystroke being applied
};

}  // namespace zan::console
