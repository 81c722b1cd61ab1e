// The prompt, the echo of the input line cell by cell, the exclusive-or cursor, the end of the line
// and the reports that ask a refused answer again.
#include "console/line_entry.h"

#include <algorithm>
#include <vector>

#include "console/line_editor.h"
#include "console/run_time_error.h"

namespace zan::console {

namespace {

constexpr uint8_t kBlank = ' ';
constexpr std::string_view kRedoFromStart = "Redo from start";

struct Cell {
  int row = 0;  // 0 once scrolled off the top
  int column = 0;
};

// Where each character of the line is shown. The cells follow the prompt as the display's character
// rule places text, and the text window scrolls when the line runs past row 29.
class LineEcho {
 public:
  explicit LineEcho(Display& display)
      : display_(display), afterPrompt_{display.cursorRow(), display.cursorColumn()} {}

  void redraw(const std::string& before, const std::string& after) {
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
      if (i < before.size() && i < after.size() && before[i] == after[i]) continue;
      // Control characters are shown as their glyphs; they never move the cursor (deliberate).
      draw(i, i < after.size() ? static_cast<uint8_t>(after[i]) : kBlank);
    }
  }

  void showCursor(size_t index, bool insertMode) {
    const Cell at = cell(index);
    if (at.row == 0) return;
    display_.showTextCursor(at.row, at.column, insertMode, static_cast<uint8_t>(display_.currentColor()));
  }

  void hideCursor() { display_.hideTextCursor(); }

  void placeDisplayCursorAfter(const std::string& line) {
    Cell after = afterPrompt_;
    if (!line.empty()) {
      after = cell(line.size() - 1);
      ++after.column;
    }
    display_.setCursor(std::max(after.row, 1), after.column);
  }

 private:
  Cell cell(size_t index) {
    while (cells_.size() <= index) {
      const Cell previous = cells_.empty() ? afterPrompt_ : Cell{cells_.back().row, cells_.back().column + 1};
      cells_.push_back(onScreen(previous));
    }
    return cells_[index];
  }

  // A position past the end of a row continues on the next one, as the display's line end does.
  Cell onScreen(Cell position) {
    if (position.column < Display::kPastEndColumn) return position;
    if (position.row < Display::kTextWindowLastRow) return {position.row + 1, 1};
    scroll();
    return {Display::kTextWindowLastRow, 1};
  }

  void scroll() {
    display_.scrollTextWindow();
    const auto moveUp = [](Cell& cell) {
      if (cell.row >= 1 && cell.row <= Display::kTextWindowLastRow) --cell.row;
    };
    for (Cell& cell : cells_) moveUp(cell);
    moveUp(afterPrompt_);
  }

  void draw(size_t index, uint8_t character) {
    const Cell where = cell(index);
    if (where.row > 0) display_.drawGlyph(where.row, where.column, character);
  }

  Display& display_;
  Cell afterPrompt_;
  std::vector<Cell> cells_;
};

[[noreturn]] void abandonEntry(Keyboard& keyboard, LineEcho& echo, const std::string& line) {
  keyboard.discardTypeAhead();
  echo.placeDisplayCursorAfter(line);
  throw ProgramEnd{ProgramEnd::Reason::Break, 0, {}};
}

// The next keystroke; while none is typed, the cursor is shown and the keyboard waits.
platform::Keystroke nextKeystroke(Keyboard& keyboard, LineEcho& echo, const LineEditor& editor) {
  for (;;) {
    keyboard.takeArrivedEvents();
    if (keyboard.closed()) endProgram();
    if (keyboard.breakPending()) abandonEntry(keyboard, echo, editor.line());
    if (const auto keystroke = keyboard.takeKeystroke()) return *keystroke;
    echo.showCursor(editor.cursor(), editor.insertMode());
    keyboard.waitForEvent();
    echo.hideCursor();
    if (keyboard.closed()) endProgram();
  }
}

}  // namespace

LineEntry::LineEntry(Display& display, Keyboard& keyboard) : display_(display), keyboard_(keyboard) {}

std::string LineEntry::readTextAnswer() {
  for (;;) {
    const ParsedAnswer<std::string> answer = parseTextAnswer(readLine());
    if (answer.accepted()) return answer.value();
    reportRejection(answer.rejection());
  }
}

int32_t LineEntry::readFigureAnswer(const std::function<bool(int32_t)>& fits) {
  for (;;) {
    const ParsedAnswer<int32_t> answer = parseFigureAnswer(readLine());
    if (!answer.accepted()) {
      reportRejection(answer.rejection());
    } else if (fits && !fits(answer.value())) {
      reportRejection(Rejection::Overflow);
    } else {
      return answer.value();
    }
  }
}

std::string LineEntry::readLine() {
  display_.putChar('?');
  display_.putChar(' ');
  LineEcho echo(display_);
  LineEditor editor;
  for (;;) {
    const platform::Keystroke keystroke = nextKeystroke(keyboard_, echo, editor);
    const std::string before = editor.line();
    switch (editor.apply(keystroke)) {
      case EditOutcome::Edited:
        echo.redraw(before, editor.line());
        break;
      case EditOutcome::Beep:
        keyboard_.beep();
        break;
      case EditOutcome::Submit:
        echo.placeDisplayCursorAfter(editor.line());
        display_.endLine();
        return editor.line();
      case EditOutcome::Break:
        abandonEntry(keyboard_, echo, editor.line());
      case EditOutcome::Moved:
      case EditOutcome::Silent:
        break;
    }
  }
}

void LineEntry::reportRejection(Rejection rejection) {
  if (const std::string_view message = rejectionMessage(rejection); !message.empty()) {
    display_.endLine();
    display_.write(message);
  }
  display_.endLine();
  display_.write(kRedoFromStart);
  display_.endLine();
}

}  // namespace zan::console
