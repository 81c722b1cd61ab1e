// How the terminal host turns frames into bytes, whatever the way of drawing: one painter for each.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace zan::platform::term {

enum class Graphics;
enum class ColorDepth;
enum class BlockShapes;
struct TerminalGeometry;

/// Draws frames into the terminal, sending only what changed since the last call.
class ScreenPainter {
 public:
  virtual ~ScreenPainter() = default;
  /// The terminal cells the screen takes up.
  [[nodiscard]] virtual int columnsNeeded() const = 0;
  [[nodiscard]] virtual int rowsNeeded() const = 0;
  /// Puts the screen's top left corner at the terminal's cell (row, column), counted from 0, and
  /// forgets what the terminal shows: the next `paint` draws everything.
  virtual void reset(int originRow, int originColumn) = 0;
  /// The bytes that bring the terminal to `frame`, of which pixel rows firstRow..lastRow (and the
  /// text cursor) may have changed; they leave the terminal's cursor where the frame's text cursor is
  /// (hidden when there is none, or when the picture shows it itself).
  virtual std::string paint(const Frame& frame, int firstRow, int lastRow) = 0;
  /// Fits the screen to the terminal's size (the image modes choose their scale from it); the next
  /// `reset` places it.
  virtual void fit(const TerminalGeometry&) {}
  /// The bytes to write now that the calculator waits for a key, for a painter that writes a
  /// screen only once it is complete (the lines); the others have written everything already.
  virtual std::string settle() { return {}; }
};

/// The painter for `graphics` (not Auto), with colours to `depth` and the block characters `shapes`
/// for the cell modes and the terminal's cell size for the image modes.
std::unique_ptr<ScreenPainter> makePainter(Graphics graphics, ColorDepth depth, BlockShapes shapes,
                                           const TerminalGeometry& geometry);

}  // namespace zan::platform::term
