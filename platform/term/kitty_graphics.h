// The raster through the kitty graphics protocol: tiles of exact RGB pixels, sent again only where
// they changed, and the query and reply a probe uses to find out whether the terminal takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/term/control_sequences.h"
#include "platform/term/shown_raster.h"

namespace zan::platform::term {

/// The image id of the probe's query.
inline constexpr uint32_t kKittyQueryImageId = 31;

/// The probe's query: a 1 × 1 RGB image with the query action, which a terminal that takes the
/// protocol loads and answers without storing it. Send it before the primary device attributes
/// request; a terminal that answers that request and not this one does not take the protocol.
inline constexpr std::string_view kKittyGraphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

/// Deletes every image placed on the visible screen, freeing its data.
inline constexpr std::string_view kKittyDeleteAllImages = "\x1b_Ga=d,d=A,q=2\x1b\\";

/// A terminal's answer to a graphics command.
struct KittyGraphicsReply {
  uint32_t imageId = 0;  ///< its i key; 0 where it has none
  bool ok = false;       ///< the message is "OK"
  std::string message;   ///< "OK" or the error, such as "ENOENT:…"
};

/// A reply found in the bytes a terminal sent.
struct FoundKittyGraphicsReply {
  KittyGraphicsReply reply;
  size_t at = 0;      ///< offset of its ESC
  size_t length = 0;  ///< its bytes, through the ST that ends it
};

/// The first complete graphics reply (ESC _ G keys ; message ESC \) in `input`, so that the host can
/// take it out of what the terminal sent; empty where there is none yet. A key that is not a number
/// where one is expected makes the reply's image id 0.
std::optional<FoundKittyGraphicsReply> findKittyGraphicsReply(std::string_view input);

/// Transmits the raster's pixels in `area` (within the raster) as image `imageId` (not 0) and places
/// it at the terminal's cursor: a=T, 24-bit RGB (f=24) exactly as the palette expands
/// (expandComponent), deflated (o=z), base64 in chunks of 4096 bytes (m=1 … m=0), placement 1 (p=1),
/// no replies (q=2) and the cursor left where it is (C=1). An image sent with the id of an earlier
/// one replaces it and its placement.
std::string encodeKittyImage(const uint8_t* pixels, PixelRect area, uint32_t imageId);

/// The 640 × 480 raster as a grid of kitty images (tiles) placed side by side: each tile is one
/// terminal cell row high (`cellSize.heightPx` pixel rows counted from the raster's top) and
/// kTileCellColumns terminal cells wide, cut at the raster's edges, and has an image id of its own
/// (firstImageId, then one more for each tile, row by row). It remembers what the terminal was
/// sent, so each update sends again only the tiles whose pixels changed, each replacing the
/// earlier image with its id, so the terminal never holds more than the grid.
class KittyScreen {
 public:
  /// Width of a tile in terminal cells.
  static constexpr int kTileCellColumns = 10;

  /// A screen at the terminal's top-left corner that has sent nothing yet. The ids firstImageId
  /// (not 0) to firstImageId + tileCount() - 1 are the screen's own. To change the cell size, make a
  /// new screen and delete the old one's images (kKittyDeleteAllImages).
  KittyScreen(TerminalCellSize cellSize, uint32_t firstImageId);

  /// How many tiles, and so image ids, the screen uses.
  [[nodiscard]] int tileCount() const { return tileRows_ * tileColumns_; }

  /// Moves the screen to `origin` in the terminal; the next update sends every tile there.
  void setOrigin(ScreenOrigin origin);

  /// Forgets what the terminal shows, so the next update sends every tile.
  void invalidate();

  /// The bytes that make the terminal show `frame`'s raster: for each tile that changed, CUP to its
  /// top-left terminal cell and the tile's image. Empty when nothing changed.
  [[nodiscard]] std::string update(const Frame& frame);

 private:
  TerminalCellSize cellSize_;
  uint32_t firstImageId_;
  int tileRows_;
  int tileColumns_;
  ScreenOrigin origin_;
  ShownRaster shown_;
};

}  // namespace zan::platform::term
