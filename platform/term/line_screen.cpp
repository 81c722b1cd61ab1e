#include "platform/term/line_screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace zan::platform::term {

namespace {

// How many rows the screen moved up between `before` and `now` (the interpreter's output
// scrolling), so only the rows it brought in are new; 0 when it did not scroll.
int scrolledRows(const uint8_t* before, const uint8_t* now) {
  const auto row = [](const uint8_t* text, int number) { return text + number * kTextColumns; };
  const auto blank = [&](const uint8_t* text, int number) {
    return std::all_of(row(text, number), row(text, number + 1),
                       [](uint8_t code) { return code == ' ' || code == 0; });
  };
  for (int moved = 1; moved < kTextRows; ++moved) {
    bool same = true;
    bool anything = false;
    for (int kept = 0; kept + moved < kTextRows && same; ++kept) {
      same = std::equal(row(now, kept), row(now, kept + 1), row(before, kept + moved));
      anything = anything || !blank(now, kept);
    }
    if (same && anything) return moved;
  }
  return 0;
}

}  // namespace

std::string LineScreen::show(const Frame& frame) {
  if (frame.text == nullptr) return {};
  if (const int moved = shown_ ? scrolledRows(text_.data(), frame.text) : 0; moved > 0) {
    // What was written already stays written: only the flags move up with their rows.
    std::copy(changed_.begin() + moved, changed_.end(), changed_.begin());
    std::copy(text_.begin() + moved * kTextColumns, text_.end(), text_.begin());
    for (int row = kTextRows - moved; row < kTextRows; ++row) {
      std::fill_n(text_.begin() + row * kTextColumns, kTextColumns, uint8_t{0xFF});
      changed_[static_cast<size_t>(row)] = false;
    }
    if (openRow_ >= 0) openRow_ = openRow_ >= moved ? openRow_ - moved : kScrolledOff;
  }
  for (int row = 0; row < kTextRows; ++row) {
    const uint8_t* now = frame.text + row * kTextColumns;
    uint8_t* before = text_.data() + row * kTextColumns;
    if (!shown_ || !std::equal(now, now + kTextColumns, before)) {
      std::copy(now, now + kTextColumns, before);
      changed_[static_cast<size_t>(row)] = true;
    }
  }
  shown_ = true;
  // The cursor's row and column count from 1.
  const TextCursor& cursor = frame.cursor;
  const bool visible = cursor.shape != TextCursor::Shape::None && cursor.row >= 1 &&
                       cursor.row <= kTextRows && cursor.column >= 1 && cursor.column <= kTextColumns;
  cursorRow_ = visible ? cursor.row - 1 : -1;
  cursorColumn_ = visible ? cursor.column - 1 : 0;
  // The answer as it is typed, key by key, so its line holds what was typed when the screen moves on.
  return onlyAnswerChanged() ? redrawAnswer() : std::string();
}

LineScreen::RowText LineScreen::rowText(int row) const {
  const uint8_t* cells = text_.data() + row * kTextColumns;
  int first = 0;
  int last = kTextColumns;
  // A cell never written holds 0, which shows as a blank.
  const auto blank = [](uint8_t code) { return code == ' ' || code == 0; };
  while (last > 0 && blank(cells[last - 1])) --last;
  while (first < last && blank(cells[first])) ++first;
  RowText text;
  text.leading = first;
  text.length = last - first;
  for (int column = first; column < last; ++column) {
    appendUtf8(text.utf8, blank(cells[column]) ? U' ' : kCp437ToUnicode[cells[column]]);
  }
  return text;
}

// The answer's row from its first character, the characters of a longer one before it
// overwritten with blanks, and the terminal's cursor put back where the calculator's is.
std::string LineScreen::openLine(int row, int cursorColumn) {
  const RowText text = rowText(row);
  std::string bytes = "\r" + text.utf8;
  if (openWidth_ > text.length) bytes.append(static_cast<size_t>(openWidth_ - text.length), ' ');
  const int at = std::max(openWidth_, text.length);
  const int cursor = std::clamp(cursorColumn - text.leading, 0, kTextColumns);
  if (cursor < at) {
    bytes += '\r';
    const uint8_t* cells = text_.data() + row * kTextColumns + text.leading;
    for (int column = 0; column < cursor; ++column) {
      appendUtf8(bytes, cells[column] == 0 ? U' ' : kCp437ToUnicode[cells[column]]);
    }
  } else if (cursor > at) {
    bytes.append(static_cast<size_t>(cursor - at), ' ');
  }
  openWidth_ = std::max(at, cursor);
  return bytes;
}

bool LineScreen::onlyAnswerChanged() const {
  if (openRow_ < 0 || openRow_ != cursorRow_) return false;
  for (int row = 0; row < kTextRows; ++row) {
    if (row != openRow_ && changed_[static_cast<size_t>(row)]) return false;
  }
  return true;
}

std::string LineScreen::redrawAnswer() {
  std::string bytes;
  if (changed_[static_cast<size_t>(openRow_)] || redrawOpen_) bytes = openLine(openRow_, cursorColumn_);
  changed_[static_cast<size_t>(openRow_)] = false;
  redrawOpen_ = false;
  return bytes;
}

std::string LineScreen::settle() {
  if (onlyAnswerChanged()) return redrawAnswer();
  std::string bytes;
  // A new screen, or a new line of this one: the open line ends as it was last written (the
  // calculator may have written its row over since; that row is then a line of its own).
  if (openRow_ >= 0 || openRow_ == kScrolledOff) bytes += "\r\n";
  openRow_ = -1;
  openWidth_ = 0;
  for (int row = 0; row < kTextRows; ++row) {
    if (!changed_[static_cast<size_t>(row)] || row == cursorRow_) continue;
    const RowText text = rowText(row);
    if (text.length > 0) bytes += text.utf8 + "\r\n";
  }
  if (cursorRow_ >= 0) {
    openRow_ = cursorRow_;
    bytes += openLine(openRow_, cursorColumn_);
  }
  changed_.fill(false);
  redrawOpen_ = false;
  return bytes;
}

}  // namespace zan::platform::term
