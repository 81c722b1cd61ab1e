// The screen the calculator draws on: a 640 × 480 raster of colour numbers carrying an 80 × 30 grid
// of 8 × 16 text cells, with the cursor, the current colour and the scrolling text window.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace zan::console {

class Display {
 public:
  static constexpr int kWidth = platform::kRasterWidth;
  static constexpr int kHeight = platform::kRasterHeight;
  static constexpr int kColumns = platform::kTextColumns;
  static constexpr int kRows = platform::kTextRows;
  /// The last row of the text window, the rows that scroll; row 30 lies outside it.
  static constexpr int kTextWindowLastRow = 29;
  /// The cursor column that means "past the end of the row".
  static constexpr int kPastEndColumn = 81;

  /// A display in the graphics mode, as `setMode` leaves it.
  explicit Display(platform::Host& host);

  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  /// Sets the 640 × 480, 16-colour mode: every pixel colour 0, colour 15, cursor at row 1, column 1.
  void setMode();
  /// Every pixel colour 0 (row 30 included); cursor to row 1, column 1. The colour stays.
  void clearScreen();
  /// Makes `color` (0–15) the current colour; anything else raises "Illegal function call".
  void setColor(int32_t color, std::source_location where = std::source_location::current());
  /// Moves the cursor to row 1–30, column 1–80; anything else raises "Illegal function call".
  void placeCursor(int32_t row, int32_t column, std::source_location where = std::source_location::current());
  /// Writes a text at the cursor, first ending the line when it does not fit the rest of a row that
  /// already holds something; the cursor stays after the last character (column 81 after column 80).
  void write(std::string_view text);
  /// Writes one character by the character rule: control characters act, all others are drawn.
  void putChar(uint8_t character);
  /// `write`, then `endLine`.
  void writeLine(std::string_view text);
  /// Cursor to column 1 of the next row; on row 29 or 30 the text window scrolls up one row instead.
  void endLine();

  /// Moves the cursor down one row keeping its column, scrolling as `endLine` does (a line feed).
  void lineFeed();
  /// Scrolls the text window (rows 1–29) up `rows` rows in one move, pixels and text alike; the rows
  /// that come in at the bottom are blank, row 30 stays. The same as scrolling one row `rows` times.
  void scrollTextWindow(int rows = 1);
  /// Draws a character's glyph opaque into a cell without acting on control characters.
  void drawGlyph(int row, int column, uint8_t character);
  /// Exclusive-ors a cell (or only its lower half) with `color`; doing it twice restores the cell.
  void invertCell(int row, int column, bool lowerHalfOnly, uint8_t color);
  /// Shows the text cursor at a cell by inverting it with `color` (whole, or its lower half), and
  /// tells the host where it is through the frame. One cursor at a time: hide it before moving it.
  void showTextCursor(int row, int column, bool lowerHalfOnly, uint8_t color);
  /// Restores the cell under the text cursor, if one is shown.
  void hideTextCursor();

  [[nodiscard]] int currentColor() const { return color_; }
  [[nodiscard]] int cursorRow() const { return row_; }
  [[nodiscard]] int cursorColumn() const { return column_; }
  /// Moves the cursor without the range check (column 81 allowed); for line entry and the console.
  void setCursor(int row, int column);

  /// Sets one pixel; the caller keeps x and y on the raster.
  void setPixel(int x, int y, uint8_t color) {
    pixels_[static_cast<size_t>(y * kWidth + x)] = color;
    markChanged(y, y);
  }
  [[nodiscard]] uint8_t pixel(int x, int y) const { return pixels_[static_cast<size_t>(y * kWidth + x)]; }
  /// The raster, row by row, for drawing many pixels at once (mark the rows changed afterwards).
  [[nodiscard]] uint8_t* raster() { return pixels_.data(); }
  /// Notes that pixel rows firstY..lastY changed, so the next `present` shows them.
  void markChanged(int firstY, int lastY) {
    if (firstY < changedFirstY_) changedFirstY_ = firstY;
    if (lastY > changedLastY_) changedLastY_ = lastY;
  }

  /// The character last written into a cell (a blank where the cell was cleared or scrolled in).
  [[nodiscard]] uint8_t character(int row, int column) const {
    return text_[static_cast<size_t>((row - 1) * kColumns + column - 1)];
  }
  [[nodiscard]] platform::Frame frame() const { return {pixels_.data(), text_.data(), textCursor_}; }

  /// Hands the changed rows to the host; does nothing when nothing changed.
  void present();
  /// Sounds the bell.
  void beep() { host_.beep(); }

 private:
  void drawCharacter(uint8_t character);
  void clearRows(int firstRow, int lastRow);

  platform::Host& host_;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> text_;
  int color_ = 15;
  int row_ = 1;
  int column_ = 1;
  platform::TextCursor textCursor_;
  int changedFirstY_ = 0;
  int changedLastY_ = kHeight - 1;
};

}  // namespace zan::console
