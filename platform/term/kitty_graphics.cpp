// Kitty graphics: RGB tiles deflated and base64-coded in chunks, and the reply parser for the probe.
#include "platform/term/kitty_graphics.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/palette_rgb.h"

namespace zan::platform::term {

namespace {

constexpr size_t kChunkBytes = 4096;  // the protocol's largest chunk; a multiple of 4
constexpr std::string_view kReplyStart = "\x1b_G";
constexpr std::string_view kStringTerminator = "\x1b\\";

std::string base64(const std::vector<uint8_t>& data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t at = 0;
  for (; at + 3 <= data.size(); at += 3) {
    const uint32_t group = uint32_t{data[at]} << 16 | uint32_t{data[at + 1]} << 8 | data[at + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(group >> shift) & 0x3F];
  }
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

std::vector<uint8_t> rgbOf(const uint8_t* pixels, PixelRect area) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(area.width * area.height * 3));
  for (int y = area.y; y < area.y + area.height; ++y) {
    const uint8_t* row = pixels + static_cast<ptrdiff_t>(y * kRasterWidth);
    for (int x = area.x; x < area.x + area.width; ++x) {
      const Rgb colour = paletteRgb(row[x]);
      rgb.push_back(colour.red);
      rgb.push_back(colour.green);
      rgb.push_back(colour.blue);
    }
  }
  return rgb;
}

// The data deflated, or nothing where zlib cannot (it fails only for lack of memory).
std::optional<std::vector<uint8_t>> deflated(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) !=
      Z_OK) {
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
    reply.imageId = error == std::errc{} && end == key.data() + key.size() ? id : 0;
  }
  return reply;
}

}  // namespace

std::optional<FoundKittyGraphicsReply> findKittyGraphicsReply(std::string_view input) {
  const size_t at = input.find(kReplyStart);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t bodyStart = at + kReplyStart.size();
  const size_t end = input.find(kStringTerminator, bodyStart);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view body = input.substr(bodyStart, end - bodyStart);
  const size_t semicolon = body.find(';');
  const std::string_view keys = body.substr(0, semicolon);
  const std::string_view message =
      semicolon == std::string_view::npos ? std::string_view{} : body.substr(semicolon + 1);
  return FoundKittyGraphicsReply{parseReply(keys, message), at, end + kStringTerminator.size() - at};
}

std::string encodeKittyImage(const uint8_t* pixels, PixelRect area, uint32_t imageId) {
  const std::vector<uint8_t> rgb = rgbOf(pixels, area);
  const std::optional<std::vector<uint8_t>> packed = deflated(rgb);
  const std::string payload = base64(packed ? *packed : rgb);

  std::string out = "\x1b_Ga=T,f=24,";
  if (packed) out += "o=z,";
  out += "s=" + std::to_string(area.width) + ",v=" + std::to_string(area.height) +
         ",i=" + std::to_string(imageId) + ",p=1,q=2,C=1,";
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

KittyScreen::KittyScreen(TerminalCellSize cellSize, uint32_t firstImageId)
    : cellSize_(cellSize),
      firstImageId_(firstImageId),
      tileRows_((kRasterHeight + cellSize.heightPx - 1) / cellSize.heightPx),
      tileColumns_((kRasterWidth + cellSize.widthPx * kTileCellColumns - 1) /
                   (cellSize.widthPx * kTileCellColumns)) {}

void KittyScreen::setOrigin(ScreenOrigin origin) {
  origin_ = origin;
  invalidate();
}

void KittyScreen::invalidate() {
  shown_.forget();
}

std::string KittyScreen::update(const Frame& frame) {
  std::string out;
  const int tileWidthPx = cellSize_.widthPx * kTileCellColumns;
  for (int tileRow = 0; tileRow < tileRows_; ++tileRow) {
    for (int tileColumn = 0; tileColumn < tileColumns_; ++tileColumn) {
      const int x = tileColumn * tileWidthPx;
      const int y = tileRow * cellSize_.heightPx;
      const PixelRect tile{x, y, std::min(tileWidthPx, kRasterWidth - x),
                           std::min(cellSize_.heightPx, kRasterHeight - y)};
      if (!shown_.changedColumns(frame.pixels, tile, cellSize_.widthPx)) continue;
      appendCursorPosition(out, origin_.row + tileRow, origin_.column + tileColumn * kTileCellColumns);
      out += encodeKittyImage(frame.pixels, tile,
                              firstImageId_ + static_cast<uint32_t>(tileRow * tileColumns_ + tileColumn));
    }
  }
  shown_.record(frame.pixels);
  return out;
}

}  // namespace zan::platform::term
