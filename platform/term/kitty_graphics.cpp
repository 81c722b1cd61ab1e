// Kitty graphics: RGB tiles deflated and base64-coded in chunks, and the reply parser for the probe.
#include "platform/term/kitty_graphics.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <numeric>
#include <vector>

#include "platform/palette_rgb.h"

namespace zan::platform::term {

namespace {

// Because 4096 is a multiple of 4, a chunk boundary never splits a base64 group.
constexpr size_t kChunkBytes = 4096;  // the protocol's largest chunk; a multiple of 4
constexpr std::string_view kReplyStart = "\x1b_G";
constexpr std::string_view kStringTerminator = "\x1b\\";

std::string base64(const std::vector<uint8_t>& data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each group of three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8
  // characters.
  out.reserve((data.size() + 2) / 3 * 4);
  size_t at = 0;
  for (; at + 3 <= data.size(); at += 3) {
    const uint32_t group = uint32_t{data[at]} << 16 | uint32_t{data[at + 1]} << 8 | data[at + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(group >> shift) & 0x3F];
  }
  // One or two bytes are left over: one gives two characters and "==", two give three characters
  // and "=". The missing low bits are zero.
  if (at < data.size()) {
    const bool two = at + 1 < data.size();
    const uint32_t group = uint32_t{data[at]} << 16 | (two ? uint32_t{data[at + 1]} << 8 : 0);
    out += kAlphabet[(group >> 18) & 0x3F];
    out += kAlphabet[(group >> 12) & 0x3F];
    out += two ? kAlphabet[(group >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

// The area's pixels as RGB in an image of width × height, the part beyond the area in colour 0.
std::vector<uint8_t> rgbOf(const uint8_t* pixels, PixelRect area, int width, int height) {
  const Rgb padding = paletteRgb(0);
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(width * height * 3));
  const auto put = [&rgb](Rgb colour) {
    rgb.push_back(colour.red);
    rgb.push_back(colour.green);
    rgb.push_back(colour.blue);
  };
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<ptrdiff_t>((area.y + y) * kRasterWidth + area.x);
    // The bounds are tested before the pixel is read. Without the test, padding to the right of a
    // tile cut at the raster's edge would show the start of the next raster row.
    for (int x = 0; x < width; ++x) put(x < area.width && y < area.height ? paletteRgb(row[x]) : padding);
  }
  return rgb;
}

// The data deflated, or nothing where zlib cannot (it fails only for lack of memory).
std::optional<std::vector<uint8_t>> deflated(const std::vector<uint8_t>& data, int level) {
  // compressBound gives the worst case, so the output always has room. compress2 reads `size` as
  // the capacity and overwrites it with the length used, which the resize below then applies.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

KittyGraphicsReply parseReply(std::string_view keys, std::string_view message) {
  KittyGraphicsReply reply;
  reply.message = std::string(message);
  reply.ok = message == "OK";
  while (!keys.empty()) {
    const size_t comma = keys.find(',');
    const std::string_view key = keys.substr(0, comma);
    keys = comma == std::string_view::npos ? std::string_view{} : keys.substr(comma + 1);
    if (key.size() < 2 || key.substr(0, 2) != "i=") continue;
    uint32_t id = 0;
    const auto [end, error] = std::from_chars(key.data() + 2, key.data() + key.size(), id);
    // The whole value must be a number that fits 32 bits: "31" gives 31, while "31x", an empty
    // value or an overflowing one gives 0.
    reply.imageId = error == std::errc{} && end == key.data() + key.size() ? id : 0;
  }
  return reply;
}

}  // namespace

// A start without its terminator counts as not found, so the caller can try again once more bytes
// have come. For "ab", then ESC _ G i=31;OK ESC \, `at` is 2 and `length` is 12, the exact span to
// cut out.
std::optional<FoundKittyGraphicsReply> findKittyGraphicsReply(std::string_view input) {
  const size_t at = input.find(kReplyStart);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t bodyStart = at + kReplyStart.size();
  const size_t end = input.find(kStringTerminator, bodyStart);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view body = input.substr(bodyStart, end - bodyStart);
  const size_t semicolon = body.find(';');
  // Without a semicolon the whole body is keys and the message stays empty, so the reply is not
  // ok.
  const std::string_view keys = body.substr(0, semicolon);
  const std::string_view message =
      semicolon == std::string_view::npos ? std::string_view{} : body.substr(semicolon + 1);
  return FoundKittyGraphicsReply{parseReply(keys, message), at, end + kStringTerminator.size() - at};
}

std::string encodeKittyImage(const uint8_t* pixels, PixelRect area, uint32_t imageId,
                             const std::optional<KittyPlacement>& placement, int deflateLevel) {
  // The image may be larger than the area but never smaller, so no pixel of the area is cropped.
  const int width = placement ? std::max(placement->width, area.width) : area.width;
  const int height = placement ? std::max(placement->height, area.height) : area.height;
  const std::vector<uint8_t> rgb = rgbOf(pixels, area, width, height);
  // Where deflating fails the raw RGB is sent, and "o=z" must then be left out, or the terminal
  // would try to inflate plain pixels.
  const std::optional<std::vector<uint8_t>> packed = deflated(rgb, deflateLevel);
  const std::string payload = base64(packed ? *packed : rgb);

  std::string out = "\x1b_Ga=T,f=24,";
  if (packed) out += "o=z,";
  out += "s=" + std::to_string(width) + ",v=" + std::to_string(height) + ",i=" + std::to_string(imageId) +
         ",p=1,";
  if (placement)
    out += "c=" + std::to_string(placement->columns) + ",r=" + std::to_string(placement->rows) + ",";
  out += "q=2,C=1,";
  // Only the first chunk follows the full set of keys; the later ones carry just m. A payload of
  // 10000 characters goes as 4096, 4096 and 1808 with m=1, m=1, m=0, and one of exactly 8192 ends
  // with its second chunk, not with an empty third.
  for (size_t at = 0;;) {
    const size_t chunk = std::min(kChunkBytes, payload.size() - at);
    const bool last = at + chunk == payload.size();
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, chunk);
    out += kStringTerminator;
    at += chunk;
    if (last) break;
    out += "\x1b_G";
  }
  return out;
}

int kittyCellsFor(int pixels, int scale, int cellPx) {
  // The division rounds up for positive sizes. For 10 pixels at scale 3 in cells of 8, 30 terminal
  // pixels need 4 cells; the step is 3, so the result is 6 cells, which show exactly 16 raster
  // pixels.
  const int cells = (pixels * scale - 1) / cellPx + 1;
  // A multiple of this many cells is a whole number of raster pixels.
  const int step = scale / std::gcd(scale, cellPx);
  return (cells + step - 1) / step * step;
}

// With cells of 8 × 16 and a scale above 0, tiles are 80 × 16 raster pixels, so the grid is 8
// columns by 30 rows. The tile counts are computed from the tile sizes, so those members must stay
// declared before them.
KittyScreen::KittyScreen(TerminalCellSize cellSize, uint32_t firstImageId, PictureFit fit, int deflateLevel)
    : cellSize_(cellSize),
      firstImageId_(firstImageId),
      fit_(fit),
      deflateLevel_(deflateLevel),
      tileWidthPx_(fit.scale > 0 ? cellSize.widthPx * kTileCellColumns : kRasterWidth),
      tileHeightPx_(fit.scale > 0 ? cellSize.heightPx : kRasterHeight),
      tileCellColumns_(fit.scale > 0 ? kTileCellColumns * fit.scale : fit.columns),
      tileCellRows_(fit.scale > 0 ? fit.scale : fit.rows),
      tileRows_((kRasterHeight + tileHeightPx_ - 1) / tileHeightPx_),
      tileColumns_((kRasterWidth + tileWidthPx_ - 1) / tileWidthPx_) {}

void KittyScreen::setOrigin(ScreenOrigin origin) {
  origin_ = origin;
  invalidate();
}

// Nothing is sent or deleted here; the next update's images replace the old ones through their
// ids.
void KittyScreen::invalidate() {
  shown_.forget();
}

// The frame is recorded as shown when this returns, so the caller must write the bytes or
// invalidate the screen.
std::string KittyScreen::update(const Frame& frame) {
  std::string out;
  for (int tileRow = 0; tileRow < tileRows_; ++tileRow) {
    for (int tileColumn = 0; tileColumn < tileColumns_; ++tileColumn) {
      const int x = tileColumn * tileWidthPx_;
      const int y = tileRow * tileHeightPx_;
      const PixelRect tile{x, y, std::min(tileWidthPx_, kRasterWidth - x),
                           std::min(tileHeightPx_, kRasterHeight - y)};
      if (!shown_.changedColumns(frame.pixels, tile, 1)) continue;
      KittyPlacement placement{tileCellColumns_, tileCellRows_, tile.width, tile.height};
      if (fit_.scale > 0) {
        // A tile cut at the raster's edge is padded out to the whole cells it is shown over.
        placement.columns = kittyCellsFor(tile.width, fit_.scale, cellSize_.widthPx);
        placement.rows = kittyCellsFor(tile.height, fit_.scale, cellSize_.heightPx);
        // Both divisions are exact because kittyCellsFor rounded the cells. A last tile 10 pixels
        // wide at scale 2 in cells of 9 takes 4 cells, so its image is 18 pixels wide, 8 of them
        // padding.
        placement.width = placement.columns * cellSize_.widthPx / fit_.scale;
        placement.height = placement.rows * cellSize_.heightPx / fit_.scale;
      }
      // An image is placed at the cursor, which C=1 leaves there, so each tile needs its own move.
      // Full tile sizes give the position, since only the last tile of a row or column is shown
      // over fewer cells.
      appendCursorPosition(out, origin_.row + tileRow * tileCellRows_,
                           origin_.column + tileColumn * tileCellColumns_);
      out += encodeKittyImage(frame.pixels, tile,
                              firstImageId_ + static_cast<uint32_t>(tileRow * tileColumns_ + tileColumn),
                              placement, deflateLevel_);
    }
  }
  shown_.record(frame.pixels);
  return out;
}

}  // namespace zan::platform::term
