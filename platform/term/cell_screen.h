// The screen in a terminal's character cells: each 8 × 16 cell of the raster as a character in two
// colours, written only where the terminal shows something else, and the terminal's own cursor
// where line entry has its cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/term/cell_classifier.h"
#include "platform/term/control_sequences.h"
#include "platform/term/terminal_colors.h"

namespace zan::platform::term {

/// What the character cells show.
enum class CellMode {
  /// The raster: characters where the cells are glyphs, block shapes where lines cross them, in
  /// colour (CellClassifier's rules).
  Picture,
  /// Only the text grid's characters, in the terminal's default colours: no backdrop, for the
  /// plainest terminals and for screen readers.
  Text,
};

/// The 80 × 30 screen in character cells. It remembers what the terminal shows, so each update
/// writes only the cells that differ: CUP (CUF within a row) to the first of a run, SGR only where
/// a colour changes, one UTF-8 character a cell. The host writes the bytes as they are and nothing
/// in between that moves the cursor, changes the colours or draws in the screen's cells, or else
/// calls `invalidate`.
class CellScreen {
 public:
  /// A screen at the terminal's top-left corner that has drawn nothing yet. `glyphs` must outlive
  /// it; `depth` and `shapes` matter only in CellMode::Picture. At ColorDepth::LinuxConsole the
  /// cells take the console's backgrounds (withConsoleBackground) and the cursor its own shapes.
  CellScreen(const GlyphTable& glyphs, CellMode mode, ColorDepth depth,
             BlockShapes shapes = BlockShapes::Sextants);

  /// Moves the screen to `origin` in the terminal (the host clears the terminal); the next update
  /// draws everything there.
  void setOrigin(ScreenOrigin origin);

  /// Forgets what the terminal shows (after it was cleared, resized or taken back after a stop),
  /// so the next update writes every cell, its colours and the cursor again.
  void invalidate();

  /// As `invalidate`, where the terminal has just been cleared with its attributes reset: in
  /// CellMode::Text it then shows blanks, which the next update need not write again. (In colour
  /// the cleared cells have the terminal's own background, which may not be black.)
  void cleared();

  /// The bytes that make the terminal show `frame`, with the terminal's cursor for its text cursor
  /// (a position off the 80 × 30 grid counts as none). The raster's exclusive-or at the cursor is
  /// undone before the cell is matched, so the cursor
  /// cell shows its character and the terminal's cursor shows the cursor: a steady block for
  /// FullCell, a steady underline for LowerHalf (DECSCUSR; on the Linux console its block and
  /// lower half cursors, as the window draws them), placed with CUP at the end and shown
  /// (DECTCEM); with no cursor the terminal's cursor is hidden. A cell that shows no foreground
  /// (a blank) takes as foreground its background exclusive-or the cursor's colour under the cursor,
  /// so a terminal that draws its cursor in inverse video looks as the raster does. While cells are
  /// written the cursor is hidden. Empty when the terminal already shows all of it.
  /// Only the cells of pixel rows firstRow..lastRow (and of the cursor's rows, old and new) are
  /// looked at: the caller says no other pixel changed since the last update.
  [[nodiscard]] std::string update(const Frame& frame, int firstRow = 0, int lastRow = kRasterHeight - 1);

 private:
  enum class Visibility { Unknown, Hidden, Shown };

  CellLook lookAt(const Frame& frame, int row, int column, const std::optional<TextCursor>& cursor) const;
  void writeCell(std::string& out, int row, int column, CellLook look);
  void placeCursor(std::string& out, const std::optional<TextCursor>& cursor, bool cellsWritten);

  CellClassifier classifier_;
  CellMode mode_;
  ColorDepth depth_;
  ScreenOrigin origin_;
  std::vector<CellLook> shown_;  // what the terminal shows, every colour resolved
  bool shownKnown_ = false;
  uint8_t sgrForeground_ = kAnyColor;  // kAnyColor: not known
  uint8_t sgrBackground_ = kAnyColor;
  bool attributesReset_ = false;  // CellMode::Text: SGR 0 written since the last invalidate
  std::optional<int> writeRow_;   // where the terminal's cursor is after the last cell written
  int writeColumn_ = 0;
  Visibility cursorVisibility_ = Visibility::Unknown;
  std::optional<TextCursor::Shape> cursorShape_;
  std::optional<TextCursor> placedCursor_;
};

}  // namespace zan::platform::term
