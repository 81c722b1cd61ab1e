// Glyph lookup by bitmap (a sorted index of the 256 glyphs) and the block shapes where none matches.
#include "platform/term/cell_classifier.h"

#include <algorithm>
#include <tuple>

#include "platform/cp437.h"

namespace zan::platform::term {

namespace {

constexpr unsigned kLeftColumnParts = 0b010101;
constexpr unsigned kRightColumnParts = 0b101010;
constexpr unsigned kAllParts = 0b111111;

// How rule 4 cuts a cell: parts in `columns` columns of equal width, their rows from
// rowStarts[i] to rowStarts[i + 1], numbered row by row; the character for the parts shown.
struct PartGrid {
  int columns = 2;
  std::array<int, 4> rowStarts{};
  int rows = 3;
  char32_t (*character)(unsigned parts) = nullptr;

  [[nodiscard]] int partCount() const { return columns * rows; }
  [[nodiscard]] int partOf(int x, int y) const {
    int row = 0;
    while (y >= rowStarts[static_cast<size_t>(row + 1)]) ++row;
    return row * columns + x * columns / kCellWidth;
  }
};

constexpr PartGrid kSixths{2, {0, 5, 11, kCellHeight}, 3, sextantCharacter};
constexpr PartGrid kQuarters{2, {0, kCellHeight / 2, kCellHeight, kCellHeight}, 2, quadrantCharacter};
constexpr PartGrid kHalves{1, {0, kCellHeight / 2, kCellHeight, kCellHeight}, 2, upperLowerHalfCharacter};

// Eight rows of a bitmap as one number, the first row in the top byte.
template <typename RowBits>
uint64_t packRows(int firstRow, RowBits rowBits) {
  uint64_t packed = 0;
  for (int row = firstRow; row < firstRow + 8; ++row) packed = packed << 8 | rowBits(row);
  return packed;
}

uint8_t rowBitsOf(const CellPixels& pixels, int row, uint8_t color) {
  unsigned bits = 0;
  for (int x = 0; x < kCellWidth; ++x) {
    bits = bits << 1 | ((pixels[static_cast<size_t>(row * kCellWidth + x)] & 0x0F) == color ? 1u : 0u);
  }
  return static_cast<uint8_t>(bits);
}

// Printable ASCII first, then the rest by code.
int preferenceOf(int code) {
  return code >= 0x20 && code < 0x7F ? code : 0x100 + code;
}

struct MainColors {
  uint8_t main = 0;    // the most common
  uint8_t second = 1;  // the next; the block shape's foreground
};

// The two most common colours; of equally common ones the lower number.
MainColors mainColorsOf(const std::array<int, 16>& counts) {
  MainColors colors;
  for (uint8_t color = 1; color < 16; ++color) {
    if (counts[color] > counts[colors.main]) colors.main = color;
  }
  colors.second = colors.main == 0 ? 1 : 0;
  for (uint8_t color = 0; color < 16; ++color) {
    if (color != colors.main && counts[color] > counts[colors.second]) colors.second = color;
  }
  return colors;
}

CellLook partsLook(const CellPixels& pixels, const std::array<int, 16>& counts, const PartGrid& grid) {
  const auto [main, second] = mainColorsOf(counts);
  std::array<int, 6> mainInPart{};
  std::array<int, 6> secondInPart{};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      const int color = pixels[static_cast<size_t>(y * kCellWidth + x)] & 0x0F;
      if (color == main) ++mainInPart[static_cast<size_t>(grid.partOf(x, y))];
      if (color == second) ++secondInPart[static_cast<size_t>(grid.partOf(x, y))];
    }
  }
  const unsigned all = (1u << grid.partCount()) - 1;
  unsigned dense = 0;
  unsigned majority = 0;
  for (size_t part = 0; part < static_cast<size_t>(grid.partCount()); ++part) {
    // At least as dense as in the whole cell: second/(main+second) here >= there.
    if (secondInPart[part] > 0 && secondInPart[part] * counts[main] >= mainInPart[part] * counts[second]) {
      dense |= 1u << part;
    }
    if (secondInPart[part] > mainInPart[part]) majority |= 1u << part;
  }
  const unsigned parts = dense == all ? majority : dense;
  CellLook look{grid.character(parts), second, main};
  if (parts == 0) look.foreground = kAnyColor;
  if (parts == all) look.background = kAnyColor;
  return look;
}

CellLook halfBlockLook(const CellPixels& pixels, const std::array<int, 16>& counts) {
  const auto [main, second] = mainColorsOf(counts);
  // The foreground's pixels in the top, bottom, left and right halves, in the order of preference.
  constexpr std::array<char32_t, 4> kHalves = {U'\u2580', U'\u2584', U'\u258C', U'\u2590'};
  std::array<int, 4> inHalf{};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      if ((pixels[static_cast<size_t>(y * kCellWidth + x)] & 0x0F) != second) continue;
      ++inHalf[y < kCellHeight / 2 ? 0 : 1];
      ++inHalf[x < kCellWidth / 2 ? 2 : 3];
    }
  }
  const auto most = std::max_element(inHalf.begin(), inHalf.end());
  return {kHalves[static_cast<size_t>(most - inHalf.begin())], second, main};
}

}  // namespace

char32_t sextantCharacter(unsigned parts) {
  parts &= kAllParts;
  if (parts == 0) return U' ';
  if (parts == kAllParts) return U'\u2588';
  if (parts == kLeftColumnParts) return U'\u258C';
  if (parts == kRightColumnParts) return U'\u2590';
  // The block runs through the patterns in order, skipping the two half blocks it leaves out.
  unsigned skipped = 0;
  if (parts > kLeftColumnParts) ++skipped;
  if (parts > kRightColumnParts) ++skipped;
  return U'\U0001FB00' + parts - 1 - skipped;
}

char32_t quadrantCharacter(unsigned parts) {
  static constexpr std::array<char32_t, 16> kQuadrants = {
      U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
      U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};
  return kQuadrants[parts & 15];
}

char32_t upperLowerHalfCharacter(unsigned parts) {
  static constexpr std::array<char32_t, 4> kHalfBlocks = {U' ', U'\u2580', U'\u2584', U'\u2588'};
  return kHalfBlocks[parts & 3];
}

CellClassifier::CellClassifier(const GlyphTable& glyphs, BlockShapes shapes)
    : glyphs_(glyphs), shapes_(shapes) {
  index_.reserve(glyphs.size());
  for (size_t code = 0; code < glyphs.size(); ++code) {
    const auto& glyph = glyphs[code];
    const auto rowOf = [&glyph](int row) { return glyph[static_cast<size_t>(row)]; };
    index_.push_back({packRows(0, rowOf), packRows(8, rowOf), preferenceOf(static_cast<int>(code)),
                      static_cast<uint8_t>(code)});
  }
  std::sort(index_.begin(), index_.end(), [](const IndexedGlyph& a, const IndexedGlyph& b) {
    return std::tie(a.top, a.bottom, a.preference) < std::tie(b.top, b.bottom, b.preference);
  });
}

const CellClassifier::IndexedGlyph* CellClassifier::findGlyph(uint64_t top, uint64_t bottom) const {
  const auto found =
      std::lower_bound(index_.begin(), index_.end(), std::pair{top, bottom},
                       [](const IndexedGlyph& glyph, const std::pair<uint64_t, uint64_t>& bitmap) {
                         return std::pair{glyph.top, glyph.bottom} < bitmap;
                       });
  if (found == index_.end() || found->top != top || found->bottom != bottom) return nullptr;
  return &*found;
}

CellLook CellClassifier::classify(const CellPixels& pixels, uint8_t textCode) const {
  // Rule 1: the text grid's character, in whatever two colours its glyph shows.
  const auto& glyph = glyphs_[textCode];
  CellLook written{kCp437ToUnicode[textCode], kAnyColor, kAnyColor};
  bool matches = true;
  for (int y = 0; y < kCellHeight && matches; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      const auto color = static_cast<uint8_t>(pixels[static_cast<size_t>(y * kCellWidth + x)] & 0x0F);
      uint8_t& wanted =
          (glyph[static_cast<size_t>(y)] & (0x80u >> x)) != 0 ? written.foreground : written.background;
      if (wanted == kAnyColor) wanted = color;
      if (wanted != color) {
        matches = false;
        break;
      }
    }
  }
  if (matches) return written;

  std::array<int, 16> counts{};
  for (const uint8_t pixel : pixels) ++counts[pixel & 0x0F];
  std::array<uint8_t, 2> colors{};
  int distinct = 0;
  for (uint8_t color = 0; color < 16; ++color) {
    if (counts[color] == 0) continue;
    if (distinct < 2) colors[static_cast<size_t>(distinct)] = color;
    ++distinct;
  }
  // Rule 2: one colour.
  if (distinct == 1) return {U' ', kAnyColor, colors[0]};
  // Rule 3: two colours that are a glyph, either colour on the glyph's pixels.
  if (distinct == 2) {
    const auto rowsOf = [&pixels](uint8_t color) {
      return [&pixels, color](int row) { return rowBitsOf(pixels, row, color); };
    };
    const uint64_t top = packRows(0, rowsOf(colors[0]));
    const uint64_t bottom = packRows(8, rowsOf(colors[0]));
    const IndexedGlyph* first = findGlyph(top, bottom);
    const IndexedGlyph* inverse = findGlyph(~top, ~bottom);
    if (first != nullptr && (inverse == nullptr || first->preference < inverse->preference)) {
      return {kCp437ToUnicode[first->code], colors[0], colors[1]};
    }
    if (inverse != nullptr) return {kCp437ToUnicode[inverse->code], colors[1], colors[0]};
  }
  // Rule 4.
  switch (shapes_) {
    case BlockShapes::HalfBlocks:
      return halfBlockLook(pixels, counts);
    case BlockShapes::Quadrants:
      return partsLook(pixels, counts, kQuarters);
    case BlockShapes::UpperLowerHalves:
      return partsLook(pixels, counts, kHalves);
    case BlockShapes::Sextants:
      break;
  }
  return partsLook(pixels, counts, kSixths);
}

}  // namespace zan::platform::term
