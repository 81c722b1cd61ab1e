// Build-time helper: turns unifont's hex font into the 256 code page 437 glyphs, 16 bytes each,
// written as a C++ source file that the console library compiles in.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/cp437.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_glyphs UNIFONT.hex OUTPUT.cpp\n");
    return 2;
  }
  FILE* in = std::fopen(argv[1], "r");
  if (in == nullptr) {
    std::fprintf(stderr, "make_glyphs: cannot read %s (install Debian's unifont package)\n", argv[1]);
    return 1;
  }
  std::map<char32_t, std::array<unsigned char, 16>> font;
  char line[512];
  while (std::fgets(line, sizeof line, in) != nullptr) {
    char* colon = std::strchr(line, ':');
    if (colon == nullptr) continue;
    *colon = '\0';
    const auto codePoint = static_cast<char32_t>(std::strtoul(line, nullptr, 16));
    const char* bits = colon + 1;
    size_t digits = std::strcspn(bits, "\r\n");
    if (digits != 32) continue;  // wide glyphs do not fit an 8-pixel cell
    std::array<unsigned char, 16> glyph{};
    for (size_t row = 0; row < 16; ++row) {
      glyph[row] = static_cast<unsigned char>(hexValue(bits[2 * row]) * 16 + hexValue(bits[2 * row + 1]));
    }
    font[codePoint] = glyph;
  }
  std::fclose(in);

  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "make_glyphs: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "// Generated from unifont by tools/make_glyphs.cpp; do not edit.\n");
  std::fprintf(out, "#include \"platform/glyphs.h\"\n\nnamespace zan::platform {\n\n");
  std::fprintf(out, "const std::array<std::array<uint8_t, 16>, 256> kGlyphs = {{\n");
  for (int code = 0; code < 256; ++code) {
    std::array<unsigned char, 16> glyph{};
    if (code != 0) {
      auto found = font.find(zan::platform::kCp437ToUnicode[static_cast<size_t>(code)]);
      if (found == font.end()) {
        std::fprintf(stderr, "make_glyphs: %s has no 8x16 glyph for code page 437 code %d\n", argv[1], code);
        std::fclose(out);
        std::remove(argv[2]);
        return 1;
      }
      glyph = found->second;
    }
    std::fprintf(out, "    {{");
    for (int row = 0; row < 16; ++row)
      std::fprintf(out, "%s0x%02X", row ? ", " : "", glyph[static_cast<size_t>(row)]);
    std::fprintf(out, "}},  // %d\n", code);
  }
  std::fprintf(out, "}};\n\n}  // namespace zan::platform\n");
  if (std::fclose(out) != 0) {
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
