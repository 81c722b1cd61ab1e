// Cell by cell comparison with what the terminal shows, and the few bytes that bring it up to date.
#include "platform/term/cell_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/term/linux_console.h"

namespace zan::platform::term {

namespace {

// Colours for a cell that leaves a colour open before any colour is known: the console's light grey
// on black.
constexpr uint8_t kFirstForeground = 7;
constexpr uint8_t kFirstBackground = 0;
constexpr int kLowerHalfFirstRow = kCellHeight / 2;

// Cursor positions count from 1 here. Dropping those off the grid lets later code subtract 1 and
// index cells without checking again.
std::optional<TextCursor> onGrid(const TextCursor& cursor) {
  if (cursor.shape == TextCursor::Shape::None) return std::nullopt;
  if (cursor.row < 1 || cursor.row > kTextRows || cursor.column < 1 || cursor.column > kTextColumns) {
    return std::nullopt;
  }
  return cursor;
}

// The test is one-sided: a colour left open in `wanted` accepts whatever is shown, so a blank over
// the right background matches whatever foreground was last recorded for it.
bool shows(const CellLook& shown, const CellLook& wanted) {
  return shown.character == wanted.character &&
         (wanted.foreground == kAnyColor || wanted.foreground == shown.foreground) &&
         (wanted.background == kAnyColor || wanted.background == shown.background);
}

}  // namespace

CellScreen::CellScreen(const GlyphTable& glyphs, CellMode mode, ColorDepth depth, BlockShapes shapes)
    : classifier_(glyphs, shapes),
      mode_(mode),
      depth_(depth),
      shown_(static_cast<size_t>(kTextColumns * kTextRows)) {}

void CellScreen::setOrigin(ScreenOrigin origin) {
  origin_ = origin;
  invalidate();
}

// The cells in `shown_` keep their old values, but `update` does not compare against them while
// `shownKnown_` is false.
void CellScreen::invalidate() {
  shownKnown_ = false;
  sgrForeground_ = kAnyColor;
  sgrBackground_ = kAnyColor;
  attributesReset_ = false;
  writeRow_.reset();
  cursorVisibility_ = Visibility::Unknown;
  cursorShape_.reset();
  placedCursor_.reset();
}

void CellScreen::cleared() {
  invalidate();
  // In Picture mode the screen stays unknown, so the next update paints every cell. In Text mode
  // the open colours stored below equal those `lookAt` returns, so blanks compare as already
  // shown.
  if (mode_ != CellMode::Text) return;
  std::fill(shown_.begin(), shown_.end(), CellLook{U' ', kAnyColor, kAnyColor});
  shownKnown_ = true;
  attributesReset_ = true;
}

CellLook CellScreen::lookAt(const Frame& frame, int row, int column,
                            const std::optional<TextCursor>& cursor) const {
  const uint8_t textCode = frame.text[static_cast<size_t>(row * kTextColumns + column)];
  if (mode_ == CellMode::Text) return {kCp437ToUnicode[textCode], kAnyColor, kAnyColor};

  CellPixels pixels;
  const uint8_t* cell =
      frame.pixels + static_cast<ptrdiff_t>(row * kCellHeight * kRasterWidth + column * kCellWidth);
  for (int y = 0; y < kCellHeight; ++y) {
    std::memcpy(pixels.data() + y * kCellWidth, cell + static_cast<ptrdiff_t>(y * kRasterWidth), kCellWidth);
  }
  const bool underCursor = cursor && cursor->row - 1 == row && cursor->column - 1 == column;
  if (underCursor) {
    // The raster's cursor is this exclusive-or; doing it again gives the cell back.
    const int firstRow = cursor->shape == TextCursor::Shape::LowerHalf ? kLowerHalfFirstRow : 0;
    // Only the pixels the cursor covers are inverted back: all 128 for a full cell, those from
    // index 64 on for the lower half.
    for (size_t at = static_cast<size_t>(firstRow * kCellWidth); at < pixels.size(); ++at) {
      pixels[at] ^= cursor->color;
    }
  }
  CellLook look = classifier_.classify(pixels, textCode);
  if (underCursor) {
    // The classifier leaves a colour open when no pixel shows it. With background 0 and cursor
    // colour 7, a blank gets foreground 7. This must follow classification, which works on the
    // cell without its cursor.
    if (look.foreground == kAnyColor) look.foreground = (look.background ^ cursor->color) & 0x0F;
    if (look.background == kAnyColor) look.background = (look.foreground ^ cursor->color) & 0x0F;
  }
  if (depth_ == ColorDepth::LinuxConsole) look = withConsoleBackground(look, kCp437ToUnicode[textCode]);
  return look;
}

std::string CellScreen::update(const Frame& frame, int firstRow, int lastRow) {
  const TextCursor& requested = frame.cursor;
  std::string out;
  const std::optional<TextCursor> cursor = onGrid(requested);
  // The host may have moved the terminal's cursor since the last update.
  writeRow_.reset();
  bool cellsWritten = false;
  // Classifying a cell is the costly part: the rows that cannot have changed are left alone.
  const auto rowMayHaveChanged = [&](int row) {
    if (!shownKnown_) return true;
    // Pixel rows 20 to 40 touch text rows 1 and 2, as 20 / 16 is 1 and 40 / 16 is 2.
    if (row >= firstRow / kCellHeight && row <= lastRow / kCellHeight) return true;
    // The old and new cursor rows are looked at even outside the changed range, because a cell's
    // open colours are resolved differently with the cursor on it.
    return (cursor && cursor->row - 1 == row) || (placedCursor_ && placedCursor_->row - 1 == row);
  };
  for (int row = 0; row < kTextRows; ++row) {
    if (!rowMayHaveChanged(row)) continue;
    for (int column = 0; column < kTextColumns; ++column) {
      const CellLook wanted = lookAt(frame, row, column, cursor);
      if (shownKnown_ && shows(shown_[static_cast<size_t>(row * kTextColumns + column)], wanted)) continue;
      // Hiding waits for the first differing cell, so an update that changes no cell sends no hide
      // sequence here and the cursor does not flicker.
      if (!cellsWritten && cursorVisibility_ != Visibility::Hidden) {
        out += kHideCursor;
        cursorVisibility_ = Visibility::Hidden;
      }
      cellsWritten = true;
      writeCell(out, row, column, wanted);
    }
  }
  // Set only after the loop: both the row filter and the cell comparison read it, and setting it
  // earlier would cut a full repaint short.
  shownKnown_ = true;
  placeCursor(out, cursor, cellsWritten);
  return out;
}

void CellScreen::writeCell(std::string& out, int row, int column, CellLook look) {
  // Text has no colours to keep, so a gap of a few cells is cheaper written again than skipped.
  constexpr int kShortestSkip = 4;
  // With the cursor at column 10 and the next cell at 13, the three cells between are sent again,
  // which for ASCII is three bytes against four for a cursor-forward sequence. They were skipped
  // as already matching, so `shown_` holds their right characters.
  if (mode_ == CellMode::Text && writeRow_ == row && writeColumn_ < column &&
      column - writeColumn_ < kShortestSkip) {
    for (int between = writeColumn_; between < column; ++between) {
      appendUtf8(out, shown_[static_cast<size_t>(row * kTextColumns + between)].character);
    }
    writeColumn_ = column;
  }
  // Adjacent cells need no movement. A new row always gets an absolute position, so nothing
  // depends on how the terminal wraps after the last column.
  if (writeRow_ != row || writeColumn_ != column) {
    if (writeRow_ == row && writeColumn_ < column) {
      appendCursorForward(out, column - writeColumn_);
    } else {
      appendCursorPosition(out, origin_.row + row, origin_.column + column);
    }
  }
  if (mode_ == CellMode::Text) {
    if (!attributesReset_) out += kResetAttributes;
    attributesReset_ = true;
  } else {
    // A colour the cell leaves open stays as it is, so a run of blanks needs no SGR.
    if (look.foreground == kAnyColor) {
      look.foreground = sgrForeground_ != kAnyColor ? sgrForeground_ : kFirstForeground;
    }
    if (look.background == kAnyColor) {
      look.background = sgrBackground_ != kAnyColor ? sgrBackground_ : kFirstBackground;
    }
    std::string parameters;
    // Both colours are compared with the last ones sent, and the changes share one sequence. After
    // `invalidate` the last ones are kAnyColor, which no resolved colour equals, so both are sent.
    if (look.foreground != sgrForeground_) appendSgrColor(parameters, look.foreground, false, depth_);
    if (look.background != sgrBackground_) appendSgrColor(parameters, look.background, true, depth_);
    if (!parameters.empty()) {
      out += "\x1b[";
      out += parameters;
      out += 'm';
    }
    sgrForeground_ = look.foreground;
    sgrBackground_ = look.background;
  }
  appendUtf8(out, look.character);
  // In Picture mode the look is stored with its open colours filled in, so later comparisons use
  // what was really sent.
  shown_[static_cast<size_t>(row * kTextColumns + column)] = look;
  writeRow_ = row;
  writeColumn_ = column + 1;
}

void CellScreen::placeCursor(std::string& out, const std::optional<TextCursor>& cursor, bool cellsWritten) {
  if (!cursor) {
    // An unknown visibility also sends the hide sequence, as the terminal may be showing its
    // cursor. `cursorShape_` is kept, so a cursor that returns in the same shape needs no new
    // shape sequence.
    if (cursorVisibility_ != Visibility::Hidden) out += kHideCursor;
    cursorVisibility_ = Visibility::Hidden;
    placedCursor_.reset();
    return;
  }
  const bool moved =
      !placedCursor_ || placedCursor_->row != cursor->row || placedCursor_->column != cursor->column;
  // Writing cells leaves the terminal's cursor after the last one, so it is positioned again even
  // when the requested place is unchanged.
  if (cellsWritten || moved || cursorVisibility_ != Visibility::Shown) {
    appendCursorPosition(out, origin_.row + cursor->row - 1, origin_.column + cursor->column - 1);
  }
  // An empty `cursorShape_` differs from every shape, so the shape is sent again after
  // `invalidate`.
  if (cursorShape_ != cursor->shape) {
    const bool lowerHalf = cursor->shape == TextCursor::Shape::LowerHalf;
    if (depth_ == ColorDepth::LinuxConsole) {
      out += lowerHalf ? kConsoleLowerHalfCursor : kConsoleBlockCursor;
    } else {
      out += lowerHalf ? kUnderlineCursorShape : kBlockCursorShape;
    }
    cursorShape_ = cursor->shape;
  }
  if (cursorVisibility_ != Visibility::Shown) out += kShowCursor;
  cursorVisibility_ = Visibility::Shown;
  placedCursor_ = cursor;
}

}  // namespace zan::platform::term
