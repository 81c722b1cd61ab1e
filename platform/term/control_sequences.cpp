// Cursor movement with the terminal's 1-based coordinates.
#include "platform/term/control_sequences.h"

namespace zan::platform::term {

void appendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

void appendCursorForward(std::string& out, int columns) {
  out += "\x1b[";
  if (columns != 1) out += std::to_string(columns);
  out += 'C';
}

}  // namespace zan::platform::term
