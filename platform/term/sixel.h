// The raster as sixel images: the changed rows (and the columns between the changes) of each
// update, placed on the terminal's cells, in the 16 palette colours as colour registers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/term/control_sequences.h"
#include "platform/term/shown_raster.h"

namespace zan::platform::term {

/// A sixel image of `area` of the raster scaled by the whole `scale` (each raster pixel as scale ×
/// scale pixels; `area` in those pixels, within 640·scale × 480·scale), drawn from the
/// top-left corner of the terminal's cursor cell: DCS 0;1;0 q (pixels no sixel sets keep what they
/// show), raster attributes "1;1;width;height (square pixels, the area's size exactly), colour
/// register n for palette colour n, defined for the colours the area uses (each component in
/// percent, rounded, so 21 and 42 of 63 are 33 and 67), then six pixel rows a band, each colour of a
/// band run-length coded, and ST. Rows of the last band below the area are not drawn.
std::string encodeSixel(const uint8_t* pixels, PixelRect area, int scale = 1);

/// The 640 × 480 raster in sixel images, each raster pixel as `scale` × `scale` terminal pixels. It
/// remembers what the terminal was sent, so each update sends only the terminal cell rows (bands of
/// `cellSize.heightPx` rows of the scaled raster counted from its top, so that every image starts on
/// a cell row) whose pixels changed. Consecutive changed cell rows go as one image, as wide as the
/// changed columns rounded out to whole terminal cells. A sixel image leaves the terminal's cursor
/// below it (or beside it, with xterm's mode 8452), so the host keeps the screen off the terminal's
/// last row or sets that mode, and keeps sixel scrolling on (DECSDM reset), which places each image
/// at the cursor.
class SixelScreen {
 public:
  /// A screen at the terminal's top-left corner that has sent nothing yet.
  explicit SixelScreen(TerminalCellSize cellSize, int scale = 1);

  /// Moves the screen to `origin` in the terminal (the host clears the terminal); the next update
  /// sends everything there.
  void setOrigin(ScreenOrigin origin);

  /// Forgets what the terminal shows, so the next update sends the whole raster.
  void invalidate();

  /// The bytes that make the terminal show `frame`'s raster: for each run of changed cell rows, CUP
  /// to its top-left terminal cell and the image. Empty when nothing changed.
  [[nodiscard]] std::string update(const Frame& frame);

 private:
  TerminalCellSize cellSize_;
  int scale_;
  ScreenOrigin origin_;
  ShownRaster shown_;
};

}  // namespace zan::platform::term
