// The screens as lines, for a terminal that cannot place the cursor (a dumb terminal, a braille
// display, a speech synthesiser reading what comes out): no cursor addressing, no colours, only
// text, carriage returns and line ends.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace zan::platform::term {

/// Turns the calculator's text grid into lines. Each screen's rows are written once, in order, when
/// the calculator waits (`settle`); the row the text cursor is on, the answer being edited, stays
/// open as the last line and is redrawn in place with carriage returns as it changes.
class LineScreen {
 public:
  /// Takes the frame shown now. Returns the answer's line redrawn where that is all that changed;
  /// other rows that change are written at the next `settle`.
  std::string show(const Frame& frame);
  /// The bytes that bring the terminal's lines up to the frame shown; empty when nothing changed.
  std::string settle();
  /// The terminal was disturbed (a redraw asked for): the open line is written again.
  void redraw() { redrawOpen_ = true; }

 private:
  // A row's text as written: UTF-8, without the blanks that start and end it, and how many
  // characters it has.
  struct RowText {
    std::string utf8;
    int length = 0;
    int leading = 0;
  };
  [[nodiscard]] RowText rowText(int row) const;
  [[nodiscard]] std::string openLine(int row, int cursorColumn);
  [[nodiscard]] bool onlyAnswerChanged() const;
  std::string redrawAnswer();

  std::array<uint8_t, kTextColumns * kTextRows> text_{};
  std::array<bool, kTextRows> changed_{};
  bool shown_ = false;
  int cursorRow_ = -1;
  int cursorColumn_ = 0;
  // The row written as the open line (none, or scrolled off the top), and how many characters it
  // put on the terminal's line.
  static constexpr int kScrolledOff = -2;
  int openRow_ = -1;
  int openWidth_ = 0;
  bool redrawOpen_ = false;
};

}  // namespace zan::platform::term
