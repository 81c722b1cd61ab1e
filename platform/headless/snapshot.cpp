// PNG and text snapshots of a frame.
#include "platform/headless/snapshot.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/clipboard_text.h"
#include "platform/palette_rgb.h"

namespace zan::platform::headless {

namespace {

// Writes a frame to disk as a pair of files, a PNG of the pixels and a UTF-8 text of the
// characters. writeSnapshot builds both paths and writes the PNG first, so a failure there means
// the text file is not attempted. Each file is held by an owner that closes it on return and
// discards the result of the close, which is why both writers flush explicitly before they report
// success.
struct FileCloser {
  // unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

bool writeRasterPng(const std::string& path, const Frame& frame) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call jumps back to this test with a nonzero value and takes the
  // same exit as a failed info struct.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  // Palette rasters of lines and glyphs compress best unfiltered, and run-length matching is enough:
  // the deeper searches cost several milliseconds a snapshot for a few per cent of size.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, info, kRasterWidth, kRasterHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 16> palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {kPaletteRgb[i].red, kPaletteRgb[i].green, kPaletteRgb[i].blue};
  }
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  // Two 4-bit pixels share a byte, so a row of 640 takes 320 bytes; the width must stay even.
  std::vector<png_byte> row(kRasterWidth / 2);
  for (int y = 0; y < kRasterHeight; ++y) {
    const uint8_t* pixels = frame.pixels + y * kRasterWidth;
    for (int x = 0; x < kRasterWidth; x += 2) {
      // The left pixel goes in the high half: colours 1 and 14 give 0x1E. The masks keep each
      // number within the 16 palette entries.
      row[static_cast<size_t>(x / 2)] =
          static_cast<png_byte>((pixels[x] & 0x0F) << 4 | (pixels[x + 1] & 0x0F));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(file.get()) == 0;
}

// The directory must already exist, since nothing here makes it.
bool writeSnapshot(const std::string& directory, const std::string& name, const Frame& frame) {
  const std::string base = directory + "/" + name;
  if (!writeRasterPng(base + ".png", frame)) return false;
  File file(std::fopen((base + ".txt").c_str(), "wb"));
  if (!file) return false;
  const std::string text = textGridUtf8(frame);
  return std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() && std::fflush(file.get()) == 0;
}

}  // namespace zan::platform::headless
