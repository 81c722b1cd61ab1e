// The display: opaque glyphs, the cursor rules, control characters and the scrolling text window.
#include "console/display.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "console/run_time_error.h"
#include "platform/glyphs.h"

namespace zan::console {

namespace {

// Bytes in one text row of the pixel buffer, at one byte per pixel.
constexpr int kRowBytes = Display::kWidth * platform::kCellHeight;

// For each glyph row byte, the eight pixels of the row as bytes 0xFF (set) or 0x00, left to right
// in memory, so a row is drawn with one masked store instead of eight tests.
constexpr std::array<uint64_t, 256> makeRowMasks() {
  std::array<uint64_t, 256> masks{};
  for (size_t bits = 0; bits < masks.size(); ++bits) {
    for (int x = 0; x < platform::kCellWidth; ++x) {
      // The leftmost pixel must land at the lowest address. For bits 0x80, x is 0, so the mask
      // fills the low byte on a little-endian machine and the high byte on a big-endian one.
      const int byte = std::endian::native == std::endian::little ? x : platform::kCellWidth - 1 - x;
      if ((bits & (0x80u >> x)) != 0) masks[bits] |= uint64_t{0xFF} << (8 * byte);
    }
  }
  return masks;
}
constexpr std::array<uint64_t, 256> kRowMasks = makeRowMasks();

}  // namespace

Display::Display(platform::Host& host)
    : host_(host),
      pixels_(static_cast<size_t>(kWidth * kHeight), 0),
      text_(static_cast<size_t>(kColumns * kRows), ' ') {}

// Unlike clearScreen, this also puts the colour back to 15.
void Display::setMode() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  std::fill(text_.begin(), text_.end(), ' ');
  markChanged(0, kHeight - 1);
  color_ = 15;
  row_ = 1;
  column_ = 1;
}

void Display::clearScreen() {
  clearRows(1, kRows);
  row_ = 1;
  column_ = 1;
}

// The check comes before the store, so a refused colour such as 16 leaves the current one in
// force.
void Display::setColor(int32_t color, std::source_location where) {
  if (color < 0 || color > 15) raiseRunTimeError(error::kIllegalFunctionCall, where);
  color_ = color;
}

void Display::placeCursor(int32_t row, int32_t column, std::source_location where) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    raiseRunTimeError(error::kIllegalFunctionCall, where);
  }
  row_ = row;
  column_ = column;
}

// Unlike placeCursor this checks nothing, so the caller must pass a valid position.
void Display::setCursor(int row, int column) {
  row_ = row;
  column_ = column;
}

void Display::write(std::string_view text) {
  if (text.empty()) return;
  const auto columnsLeft = static_cast<size_t>(kPastEndColumn - column_);
  // A text that does not fit in the rest of the line starts on the next one instead of being
  // split. With three columns left, 3 bytes stay and 4 move down. From column 1 there is no better
  // place, so a longer text wraps in drawCharacter. Control characters count as bytes here too.
  if (text.size() > columnsLeft && column_ != 1) endLine();
  for (const char c : text) putChar(static_cast<uint8_t>(c));
}

void Display::writeLine(std::string_view text) {
  write(text);
  endLine();
}

void Display::putChar(uint8_t character) {
  switch (character) {
    case 7:
      host_.beep();
      return;
    case 9:
      // A tab draws blanks over what is there, at least one, up to the next stop: from column 3 it
      // draws six and ends at column 9. The second condition stops it at the right edge.
      do {
        drawCharacter(' ');
      } while ((column_ - 1) % 8 != 0 && column_ != kPastEndColumn);
      return;
    case 10:
    // Each of the two bytes ends the line by itself, so a text holding 13 and 10 together moves
    // down two lines.
    case 13:
      endLine();
      return;
    case 11:
      row_ = 1;
      column_ = 1;
      return;
    case 12:
      // Only the text window is cleared; rows below it keep their content, unlike in clearScreen.
      clearRows(1, kTextWindowLastRow);
      row_ = 1;
      column_ = 1;
      return;
    case 28:
      // Moving right never scrolls: on the window's last row, the cursor stays put once it has
      // reached the last column.
      if (column_ < kColumns) {
        ++column_;
      } else if (row_ < kTextWindowLastRow) {
        ++row_;
        column_ = 1;
      }
      return;
    case 29:
      if (column_ > kColumns) {
        column_ = kColumns;
      } else if (column_ > 1) {
        --column_;
      } else if (row_ != 1 && row_ != kRows) {
        // Moving left from column 1 continues at the end of the row above. Row 1 has none, and the
        // bottom row is kept apart from the rows above it.
        --row_;
        column_ = kColumns;
      }
      return;
    case 30:
      if (row_ != 1 && row_ != kRows) --row_;
      return;
    case 31:
      if (row_ < kTextWindowLastRow) ++row_;
      return;
    default:
      drawCharacter(character);
      return;
  }
}

void Display::drawCharacter(uint8_t character) {
  // The wrap waits for the next character, so filling the last column does not scroll by itself,
  // and writeLine after a full line ends it once without leaving an empty row.
  if (column_ == kPastEndColumn) endLine();
  drawGlyph(row_, column_, character);
  ++column_;
}

void Display::drawGlyph(int row, int column, uint8_t character) {
  const auto& glyph = platform::kGlyphs[character];
  // The colour is repeated in all eight bytes: 9 becomes 0x0909090909090909. The mask keeps it for
  // set pixels and gives 0 for the others, so the old cell content is fully overwritten.
  const uint64_t color = uint64_t{0x0101010101010101} * static_cast<uint8_t>(color_);
  const int top = (row - 1) * platform::kCellHeight;
  uint8_t* cell = pixels_.data() + top * kWidth + (column - 1) * platform::kCellWidth;
  for (int y = 0; y < platform::kCellHeight; ++y, cell += kWidth) {
    const uint64_t pixels = kRowMasks[glyph[static_cast<size_t>(y)]] & color;
    std::memcpy(cell, &pixels, sizeof pixels);
  }
  text_[static_cast<size_t>((row - 1) * kColumns + column - 1)] = character;
  markChanged(top, top + platform::kCellHeight - 1);
}

void Display::invertCell(int row, int column, bool lowerHalfOnly, uint8_t color) {
  const int top = (row - 1) * platform::kCellHeight + (lowerHalfOnly ? platform::kCellHeight / 2 : 0);
  const int bottom = row * platform::kCellHeight;
  for (int y = top; y < bottom; ++y) {
    uint8_t* p = pixels_.data() + y * kWidth + (column - 1) * platform::kCellWidth;
    // Exclusive-or makes the inversion its own undo: with colour 7, a pixel of 15 becomes 8, and a
    // second pass brings back 15.
    for (int x = 0; x < platform::kCellWidth; ++x) p[x] ^= color;
  }
  markChanged(top, bottom - 1);
}

void Display::showTextCursor(int row, int column, bool lowerHalfOnly, uint8_t color) {
  // The old mark is removed first, since textCursor_ remembers just one cell, with the shape and
  // colour needed to undo it.
  hideTextCursor();
  invertCell(row, column, lowerHalfOnly, color);
  using Shape = platform::TextCursor::Shape;
  textCursor_ = {lowerHalfOnly ? Shape::LowerHalf : Shape::FullCell, row, column, color};
}

void Display::hideTextCursor() {
  if (textCursor_.shape == platform::TextCursor::Shape::None) return;
  invertCell(textCursor_.row, textCursor_.column, textCursor_.shape == platform::TextCursor::Shape::LowerHalf,
             textCursor_.color);
  textCursor_ = {};
}

void Display::endLine() {
  column_ = 1;
  lineFeed();
}

// Keeps the column. From the window's last row, or from below it, the window scrolls and the
// cursor lands on its last row.
void Display::lineFeed() {
  if (row_ < kTextWindowLastRow) {
    ++row_;
    return;
  }
  scrollTextWindow();
  row_ = kTextWindowLastRow;
}

void Display::scrollTextWindow(int rows) {
  if (rows <= 0) return;
  // Scrolling by the window's height or more keeps nothing and just clears it.
  rows = std::min(rows, kTextWindowLastRow);
  const int kept = kTextWindowLastRow - rows;
  // Source and destination overlap, which memmove allows. Pixels and characters move together so
  // that text_ keeps matching the picture.
  std::memmove(pixels_.data(), pixels_.data() + rows * kRowBytes, static_cast<size_t>(kRowBytes * kept));
  std::memmove(text_.data(), text_.data() + rows * kColumns, static_cast<size_t>(kColumns * kept));
  markChanged(0, kTextWindowLastRow * platform::kCellHeight - 1);
  clearRows(kept + 1, kTextWindowLastRow);
}

// Both rows count from 1 and are included. Pixels become 0 whatever the current colour is.
void Display::clearRows(int firstRow, int lastRow) {
  const auto first = static_cast<size_t>((firstRow - 1) * kRowBytes);
  const auto count = static_cast<size_t>((lastRow - firstRow + 1) * kRowBytes);
  std::memset(pixels_.data() + first, 0, count);
  std::memset(text_.data() + (firstRow - 1) * kColumns, ' ',
              static_cast<size_t>((lastRow - firstRow + 1) * kColumns));
  markChanged((firstRow - 1) * platform::kCellHeight, lastRow * platform::kCellHeight - 1);
}

void Display::present() {
  if (changedFirstY_ > changedLastY_) return;
  host_.present(frame(), changedFirstY_, changedLastY_);
  // First beyond last stands for "nothing changed", so another call with no drawing in between
  // returns at once.
  changedFirstY_ = kHeight;
  changedLastY_ = -1;
}

}  // namespace zan::console
