// The few control sequences every screen mode writes: where the screen sits in the terminal, cursor
// positioning, and the terminal cursor's visibility and shape.
#pragma once

#include <string>
#include <string_view>

namespace zan::platform::term {

/// Where the 80 × 30 screen sits in the terminal: the 0-based terminal row and column of its
/// top-left cell, so that a host can centre the screen in a larger terminal.
struct ScreenOrigin {
  int row = 0;
  int column = 0;

  friend bool operator==(const ScreenOrigin&, const ScreenOrigin&) = default;
};

/// Appends CUP moving the terminal's cursor to the 0-based terminal `row` and `column`.
void appendCursorPosition(std::string& out, int row, int column);

/// Appends CUF moving the terminal's cursor `columns` (at least 1) to the right.
void appendCursorForward(std::string& out, int columns);

/// DECTCEM: hides the terminal's cursor.
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
/// DECTCEM: shows the terminal's cursor.
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
/// DECSCUSR: a steady block cursor, the overwrite mode's.
inline constexpr std::string_view kBlockCursorShape = "\x1b[2 q";
/// DECSCUSR: a steady underline cursor, the insert mode's.
inline constexpr std::string_view kUnderlineCursorShape = "\x1b[4 q";
/// DECSCUSR: the terminal's own cursor shape, for leaving the terminal as it was.
inline constexpr std::string_view kDefaultCursorShape = "\x1b[0 q";
/// SGR 0: the terminal's default colours and no attributes.
inline constexpr std::string_view kResetAttributes = "\x1b[0m";

}  // namespace zan::platform::term
