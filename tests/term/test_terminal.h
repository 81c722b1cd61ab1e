// A small terminal for the screen encoders' tests: it reads what they write (CUP, CUF, SGR, the
// cursor's visibility and shape, UTF-8 characters, sixel images and kitty graphics) into a grid of
// cells and a canvas of pixels, and fails the test on anything else.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/term/control_sequences.h"
#include "platform/term/shown_raster.h"
#include "platform/term/terminal_colors.h"

namespace zan::platform::term::testing {

/// A colour as SGR set it.
struct TermColor {
  enum class Kind { Default, Direct, Indexed, Ansi };
  Kind kind = Kind::Default;
  Rgb rgb;         ///< Direct
  int number = 0;  ///< Indexed: 0–255; Ansi: 0–15

  friend bool operator==(const TermColor&, const TermColor&) = default;
};

struct TermCell {
  char32_t character = U' ';
  TermColor foreground;
  TermColor background;
};

/// A sixel image as received: where it went, its declared size and how far its sixels reached.
struct SixelImage {
  int x = 0;  // terminal pixels
  int y = 0;
  int declaredWidth = 0;
  int declaredHeight = 0;
  int drawnWidth = 0;
  int drawnHeight = 0;
};

/// A kitty image as placed: `width` × `height` pixels shown over `shownWidth` × `shownHeight`
/// terminal pixels (its own size, or its c= × r= cells), each shown pixel the image's nearest.
struct KittyImage {
  int x = 0;  // terminal pixels
  int y = 0;
  int width = 0;
  int height = 0;
  int columns = 0;  // c= and r=, 0 where not given
  int rows = 0;
  int shownWidth = 0;
  int shownHeight = 0;
  std::vector<Rgb> pixels;
  int placedAt = 0;  // order of placement
};

/// How a terminal pixel is compared with a raster pixel.
enum class PixelMatch {
  Exact,           ///< the palette colour's RGB exactly
  NearestPalette,  ///< the palette colour nearest to it (sixel colours are percentages)
};

class TestTerminal {
 public:
  TestTerminal(int columns, int rows, TerminalCellSize cellSize);

  /// Acts on `bytes`, adding a test failure for anything this terminal does not know.
  void write(std::string_view bytes);

  [[nodiscard]] const TermCell& cell(int row, int column) const {
    return cells_[static_cast<size_t>(row * columns_ + column)];
  }
  /// How many of the raster's pixels, placed at the terminal cell `origin` with each pixel as
  /// `scale` × `scale` terminal pixels, the terminal shows in another colour (each terminal pixel
  /// counted).
  [[nodiscard]] int wrongPixels(const Frame& frame, ScreenOrigin origin, PixelMatch match,
                                int scale = 1) const;

  /// Reads SGR and the cursor's shape as the Linux console does, set before the first write: SGR 1
  /// and 22 set the intensity that makes 30–37 the bright colours 8–15, 40–47 are the backgrounds
  /// and every other colour parameter a failure (the console shows 90–97 and 100–107 otherwise
  /// than they mean, and 38, 48 rounded); CSI ? n c sets `consoleCursorType` and DECSCUSR, which
  /// it ignores, is a failure.
  bool linuxConsole = false;

  int cursorRow = 0;
  int cursorColumn = 0;
  bool cursorVisible = true;
  int cursorShape = 0;        // DECSCUSR's parameter
  int consoleCursorType = 0;  // the Linux console's CSI ? n c
  int charactersWritten = 0;
  std::vector<SixelImage> sixelImages;
  std::map<uint32_t, KittyImage> kittyImages;  // by image id
  int kittyChunks = 0;

 private:
  size_t controlSequence(std::string_view bytes, size_t at);
  size_t deviceControlString(std::string_view bytes, size_t at);
  size_t applicationProgramCommand(std::string_view bytes, size_t at);
  void selectGraphicRendition(const std::vector<int>& parameters);
  void consoleRendition(const std::vector<int>& parameters);
  void sixel(std::string_view parameters, std::string_view data);
  void kittyCommand(std::string_view keys, std::string_view payload);
  void putCharacter(char32_t character);

  int columns_;
  int rows_;
  TerminalCellSize cellSize_;
  std::vector<TermCell> cells_;
  std::vector<Rgb> canvas_;
  TermColor foreground_;
  TermColor background_;
  bool consoleBold_ = false;
  int consoleForeground_ = -1;  // 0–7, or -1 for the default
  bool pendingWrap_ = false;
  // A kitty transmission whose chunks are still coming.
  std::map<std::string, std::string> kittyKeys_;
  std::string kittyPayload_;
  bool kittyPending_ = false;
  int placements_ = 0;
};

/// The bytes of base64 text.
std::vector<uint8_t> decodeBase64(std::string_view text);

}  // namespace zan::platform::term::testing
