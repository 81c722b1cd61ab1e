// Reading an answer from the keyboard: the "? " prompt, the echoed and editable input line with its
// cursor, and the reports and repetition of refused answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/answer_parser.h"
#include "console/display.h"
#include "console/keyboard.h"

namespace zan::console {

/// Reads answers at the display's cursor. It keeps nothing from one answer to the next.
class LineEntry {
 public:
  /// Line entry that writes on `display` and reads from `keyboard`.
  LineEntry(Display& display, Keyboard& keyboard);

  /// Writes "? " at the display's cursor, lets the user type and edit a line there and returns the
  /// first line accepted as a text answer. A refused line is answered by "Redo from start" on the
  /// rows below and asked again. The display's cursor is left at the start of the row after the
  /// accepted line. Ctrl+C or a pending break request throws ProgramEnd (Break) with the cursor
  /// right after the typed characters and the type-ahead discarded.
  std::string readTextAnswer();

  /// As `readTextAnswer`, for a figure. A figure for which `fits` (when given) returns false is
  /// refused like one outside the figure range: "Overflow", then "Redo from start".
  int32_t readFigureAnswer(const std::function<bool(int32_t)>& fits = {});

 private:
  std::string readLine();
  void reportRejection(Rejection rejection);

  Display& display_;
  Keyboard& keyboard_;
};

}  // namespace zan::console
