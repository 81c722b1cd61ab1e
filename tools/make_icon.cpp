// Build-time helper: draws the desktop icon from the program's own glyphs and palette, a 16 × 16
// picture ("Z÷", the calculator's initial and a division sign, on its blue), written as a PNG of
// SIZE × SIZE pixels, each picture pixel a square block so the larger icons stay as crisp as the window.
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/glyphs.h"
#include "platform/host.h"
#include "platform/palette_rgb.h"

namespace {

constexpr int kPicture = 16;

// Colour numbers of the palette.
constexpr uint8_t kBlue = 1;
constexpr uint8_t kLightBlue = 9;
constexpr uint8_t kYellow = 14;
constexpr uint8_t kWhite = 15;
constexpr unsigned char kDivisionSign = 0xF6;  // ÷ in code page 437

using Picture = std::array<std::array<uint8_t, kPicture>, kPicture>;

void drawGlyph(Picture& picture, int left, unsigned char code, uint8_t colour) {
  const auto& glyph = zan::platform::kGlyphs[code];
  for (int row = 0; row < kPicture; ++row) {
    for (int column = 0; column < 8; ++column) {
      if (glyph[static_cast<size_t>(row)] & (0x80 >> column))
        picture[static_cast<size_t>(row)][static_cast<size_t>(left + column)] = colour;
    }
  }
}

Picture drawIcon() {
  Picture picture{};
  for (auto& row : picture) row.fill(kBlue);
  for (int i = 0; i < kPicture; ++i) {
    picture[0][static_cast<size_t>(i)] = picture[kPicture - 1][static_cast<size_t>(i)] = kLightBlue;
    picture[static_cast<size_t>(i)][0] = picture[static_cast<size_t>(i)][kPicture - 1] = kLightBlue;
  }
  drawGlyph(picture, 0, 'Z', kYellow);
  drawGlyph(picture, 8, kDivisionSign, kWhite);
  return picture;
}

bool writePng(const char* path, const Picture& picture, int size) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int scale = size / kPicture;
  std::vector<png_byte> row(static_cast<size_t>(size) * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const zan::platform::Rgb colour =
          zan::platform::kPaletteRgb[picture[static_cast<size_t>(y / scale)][static_cast<size_t>(x / scale)]];
      png_byte* pixel = &row[static_cast<size_t>(x) * 3];
      pixel[0] = colour.red;
      pixel[1] = colour.green;
      pixel[2] = colour.blue;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < kPicture || size % kPicture != 0) {
    std::fprintf(stderr, "usage: make_icon SIZE OUTPUT.png   (SIZE a multiple of %d)\n", kPicture);
    return 2;
  }
  if (!writePng(argv[2], drawIcon(), size)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
