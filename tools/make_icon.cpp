// Build-time helper: draws the desktop icon from the program's own glyphs and palette, a 16 × 16
// picture ("Z÷", the calculator's initial and a division sign, on its blue), written as a PNG of
// SIZE × SIZE pixels, each picture pixel a square block so the larger icons stay as crisp as the window,
// or as the Windows program's icon file.
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Only set bits are painted, so clear bits keep the colour already in the picture. There is no
// bounds check: a cell is 8 columns wide, so left must lie between 0 and 8.
void drawGlyph(Picture& picture, int left, unsigned char code, uint8_t colour) {
  const auto& glyph = zan::platform::kGlyphs[code];
  for (int row = 0; row < kPicture; ++row) {
    for (int column = 0; column < 8; ++column) {
      // Bit 7 is the leftmost pixel: a row byte of 0x18 paints columns 3 and 4.
      if (glyph[static_cast<size_t>(row)] & (0x80 >> column))
        picture[static_cast<size_t>(row)][static_cast<size_t>(left + column)] = colour;
    }
  }
}

Picture drawIcon() {
  Picture picture{};
  for (auto& row : picture) row.fill(kBlue);
  // The frame goes in before the glyphs, so a glyph pixel that falls on the edge covers it.
  for (int i = 0; i < kPicture; ++i) {
    picture[0][static_cast<size_t>(i)] = picture[kPicture - 1][static_cast<size_t>(i)] = kLightBlue;
    picture[static_cast<size_t>(i)][0] = picture[static_cast<size_t>(i)][kPicture - 1] = kLightBlue;
  }
  drawGlyph(picture, 0, 'Z', kYellow);
  drawGlyph(picture, 8, kDivisionSign, kWhite);
  return picture;
}

// The picture at SIZE × SIZE as PNG bytes; nothing when libpng fails.
bool encodePng(const Picture& picture, int size, std::vector<unsigned char>& bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp writer, png_bytep data, size_t length) {
        auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(writer));
        out->insert(out->end(), data, data + length);
      },
      nullptr);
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
  return true;
}

void appendLittleEndian(std::vector<unsigned char>& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A Windows icon file of the sizes the shell asks for, each image a PNG (which Windows reads
// inside an icon since Vista).
bool encodeIco(const Picture& picture, std::vector<unsigned char>& bytes) {
  constexpr std::array<int, 4> kSizes = {16, 32, 48, 256};
  std::array<std::vector<unsigned char>, kSizes.size()> images;
  for (size_t i = 0; i < kSizes.size(); ++i) {
    if (!encodePng(picture, kSizes[i], images[i])) return false;
  }
  appendLittleEndian(bytes, 0, 2);
  appendLittleEndian(bytes, 1, 2);  // an icon, not a cursor
  appendLittleEndian(bytes, kSizes.size(), 2);
  auto offset = static_cast<uint32_t>(6 + 16 * kSizes.size());
  for (size_t i = 0; i < kSizes.size(); ++i) {
    appendLittleEndian(bytes, kSizes[i] % 256, 1);  // 0 stands for 256
    appendLittleEndian(bytes, kSizes[i] % 256, 1);
    appendLittleEndian(bytes, 0, 2);  // no palette, reserved
    appendLittleEndian(bytes, 1, 2);  // planes
    appendLittleEndian(bytes, 24, 2);
    appendLittleEndian(bytes, static_cast<uint32_t>(images[i].size()), 4);
    appendLittleEndian(bytes, offset, 4);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) bytes.insert(bytes.end(), image.begin(), image.end());
  return true;
}

bool writeFile(const char* path, const std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  const bool ico = argc == 3 && std::strcmp(argv[1], "--ico") == 0;
  const int size = argc == 3 && !ico ? std::atoi(argv[1]) : 0;
  if (!ico && (size < kPicture || size % kPicture != 0)) {
    std::fprintf(stderr,
                 "usage: make_icon SIZE OUTPUT.png   (SIZE a multiple of %d)\n"
                 "       make_icon --ico OUTPUT.ico  (the Windows icon, 16 to 256 pixels)\n",
                 kPicture);
    return 2;
  }
  std::vector<unsigned char> bytes;
  const bool encoded = ico ? encodeIco(drawIcon(), bytes) : encodePng(drawIcon(), size, bytes);
  if (!encoded || !writeFile(argv[2], bytes)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
