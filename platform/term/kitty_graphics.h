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

/// The deflate level of the images: a full-screen change deflates in a sixth of the highest level's
/// time at it, for about a tenth more bytes; the lower levels save little more time for many more
/// bytes (bench/kitty_deflate_probe).
inline constexpr int kKittyDeflateLevel = 6;

/// Where a kitty image is shown scaled: over `columns` × `rows` terminal cells (c=, r=), the image
/// `width` × `height` pixels (at least the area's), the part beyond the area black, so that a scaled
/// tile can end on a cell's edge.
struct KittyPlacement {
  int columns = 0;
  int rows = 0;
  int width = 0;
  int height = 0;
};

/// Transmits the raster's pixels in `area` (within the raster) as image `imageId` (not 0) and places
/// it at the terminal's cursor: a=T, 24-bit RGB (f=24) exactly as the palette expands
/// (expandComponent), deflated at `deflateLevel` (o=z), base64 in chunks of 4096 bytes (m=1 … m=0),
/// placement 1 (p=1), no replies (q=2) and the cursor left where it is (C=1); scaled over the cells
/// of `placement` where there is one, else pixel for pixel. An image sent with the id of an earlier
/// one replaces it and its placement.
std::string encodeKittyImage(const uint8_t* pixels, PixelRect area, uint32_t imageId,
                             const std::optional<KittyPlacement>& placement = std::nullopt,
                             int deflateLevel = kKittyDeflateLevel);

/// The terminal cells that show `pixels` raster pixels in a row (or column) at the whole `scale`,
/// in cells `cellPx` terminal pixels wide (or high): rounded up so that they show a whole number of
/// raster pixels, which a tile needs to be scaled exactly.
int kittyCellsFor(int pixels, int scale, int cellPx);

/// The 640 × 480 raster as kitty images. At a whole scale n it is a grid of tiles placed side by side:
/// each tile is `cellSize.heightPx` raster rows high (counted from the raster's top) and
/// kTileCellColumns × `cellSize.widthPx` raster pixels wide, cut at the raster's edges, and is shown
/// over n times as many cells (kittyCellsFor at the edges, where the tile's image is padded to them).
/// At scale 0 it is one image of the whole raster scaled into the fit's cells. Each image has an id
/// of its own (firstImageId, then one more for each tile, row by row). It remembers what the
/// terminal was sent, so each update sends again only the tiles whose pixels changed, each
/// replacing the earlier image with its id, so the terminal never holds more than the grid.
class KittyScreen {
 public:
  /// Width of a tile in terminal cells at scale 1.
  static constexpr int kTileCellColumns = 10;

  /// A screen at the terminal's top-left corner that has sent nothing yet. The ids firstImageId
  /// (not 0) to firstImageId + tileCount() - 1 are the screen's own. To change the cell size or the
  /// fit, make a new screen and delete the old one's images (kKittyDeleteAllImages).
  KittyScreen(TerminalCellSize cellSize, uint32_t firstImageId, PictureFit fit = {1, 0, 0},
              int deflateLevel = kKittyDeflateLevel);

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
  PictureFit fit_;
  int deflateLevel_;
  // A tile's size in raster pixels, and in the cells it is shown over (the edges' are fewer).
  int tileWidthPx_;
  int tileHeightPx_;
  int tileCellColumns_;
  int tileCellRows_;
  int tileRows_;
  int tileColumns_;
  ScreenOrigin origin_;
  ShownRaster shown_;
};

}  // namespace zan::platform::term
