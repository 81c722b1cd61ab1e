// What one 8 × 16 cell of the raster looks like as a terminal character: the code page 437
// character whose glyph its pixels are, in two colours, or else a block shape: a 2 × 3 sextant
// where the terminal draws them, else a 2 × 2 quadrant or a half block, which every font has.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace zan::platform::term {

/// The 256 glyphs of the screen's character set: glyphs[code][row], bit 7 the leftmost pixel.
using GlyphTable = std::array<std::array<uint8_t, kCellHeight>, 256>;

/// One cell's pixels, row by row: colour numbers 0–15.
using CellPixels = std::array<uint8_t, kCellWidth * kCellHeight>;

/// A colour of a CellLook that no pixel of the cell shows, so any colour will do.
inline constexpr uint8_t kAnyColor = 0xFF;

/// What a terminal cell shows: a character in a foreground and a background colour (0–15).
struct CellLook {
  char32_t character = U' ';
  uint8_t foreground = kAnyColor;  ///< the colour of the glyph's pixels; kAnyColor where it has none
  uint8_t background = kAnyColor;  ///< the colour around them; kAnyColor where the glyph fills the cell

  friend bool operator==(const CellLook&, const CellLook&) = default;
};

/// The sextant block character for `parts`: bit 0 the top-left sixth, bit 1 the top-right, bits 2
/// and 3 the middle row, bits 4 and 5 the bottom row. The sextant block characters (U+1FB00–
/// U+1FB3B) leave out the four patterns that older characters already draw, so those are the
/// space (0), the left half block U+258C (left column), the right half block U+2590 (right
/// column) and the full block U+2588 (63). `parts` above 63 is taken modulo 64.
char32_t sextantCharacter(unsigned parts);

/// The quadrant block character for `parts`: bit 0 the top-left quarter, bit 1 the top-right,
/// bit 2 the bottom-left, bit 3 the bottom-right. The patterns are the quadrants U+2596–U+259F,
/// the four half blocks, the space (0) and the full block (15). `parts` above 15 is taken modulo 16.
char32_t quadrantCharacter(unsigned parts);

/// The character for the halves `parts`: bit 0 the upper half, bit 1 the lower: the space, ▀, ▄
/// or the full block. `parts` above 3 is taken modulo 4.
char32_t upperLowerHalfCharacter(unsigned parts);

/// The block characters a cell that is no glyph is drawn with.
enum class BlockShapes {
  /// The 2 × 3 sextants (U+1FB00–U+1FB3B) with the space, the left and right half blocks and the
  /// full block: only for terminals that draw them, as few fonts have them.
  Sextants,
  /// The 2 × 2 quadrants and half blocks (U+2580–U+259F), which every monospace font has.
  Quadrants,
  /// Only ▀ and ▄ (with the space and the full block): the cell as two halves, 1 × 2.
  UpperLowerHalves,
  /// The half blocks ▀ ▄ ▌ ▐ (rules 1–3 still give the space, the full block and the other
  /// glyphs): the characters of a console whose font is code page 437's, such as the Linux
  /// console, which has no sextants.
  HalfBlocks,
};

/// Finds the terminal character for a cell, by these rules, first match wins:
/// 1. The text grid's character for the cell, where its glyph shows the cell's pixels in some two
///    colours (the same colour twice in a cell of one colour): the character the program wrote
///    is the one a reader or a copy of the screen should get.
/// 2. A cell of one colour: a space in that background.
/// 3. A cell of two colours that is some glyph's pixels (set bits one colour, the rest the other):
///    that glyph's character. Where several match (a half block and its inverse), printable ASCII
///    comes first, then the lowest code.
/// 4. Anything else (where lines cross the cell): a block shape in the cell's two most common
///    colours (of equally common ones, the lower colour number), the less common one in the
///    foreground.
///    - Sextants, Quadrants, UpperLowerHalves: the cell is cut into parts (sixths 4 pixels wide
///      and 5, 6 and 5 rows high; quarters of 4 × 8; halves of 8 × 8). A part shows the
///      foreground where that colour is at least as dense in the part as in the whole cell
///      (counting only the two colours), so a line one pixel wide still shows; where that holds
///      for every part (the colours evenly mixed) each part takes the colour that covers more of
///      it instead.
///    - HalfBlocks: the half of the cell (top, bottom, left or right, 8 × 8 or 4 × 16 pixels) that
///      holds the most of the foreground's pixels shows the foreground and the other half the
///      background: ▀ ▄ ▌ or ▐. Of halves that hold as many, the first in that order. The shape is
///      the one that covers most of the less common colour, not the one with the fewest wrong
///      pixels, which would be a blank for every thin line: a line one pixel wide still shows,
///      half a cell thick.
/// Characters come from kCp437ToUnicode; colours outside 0–15 are taken modulo 16.
class CellClassifier {
 public:
  /// Indexes `glyphs`, which must outlive the classifier; rule 4 draws with `shapes`.
  explicit CellClassifier(const GlyphTable& glyphs, BlockShapes shapes = BlockShapes::Sextants);

  /// The look of a cell with these pixels whose text grid character is `textCode`.
  [[nodiscard]] CellLook classify(const CellPixels& pixels, uint8_t textCode) const;

 private:
  struct IndexedGlyph {
    uint64_t top = 0;     // rows 0–7
    uint64_t bottom = 0;  // rows 8–15
    int preference = 0;
    uint8_t code = 0;
  };

  const IndexedGlyph* findGlyph(uint64_t top, uint64_t bottom) const;

  const GlyphTable& glyphs_;
  BlockShapes shapes_;
  std::vector<IndexedGlyph> index_;  // sorted by bitmap, then preference
};

}  // namespace zan::platform::term
