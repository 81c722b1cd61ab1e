// The teletype settles a flood of line ends in one scroll a write: the screen must come out the same
// pixel for pixel whatever pieces the bytes arrive in.
#include "console/teletype.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"

namespace zan::console {
namespace {

// Prints the same bytes to a prepared screen in different pieces and compares what is there
// afterwards: pixels, characters and cursor. The run with one byte per write is the yardstick,
// because no write in it can hold more than one line end and so none can be gathered up. The whole
// text in one write and three random cuttings must match it. A last test checks a long flood
// against known rows.
struct Screen {
  std::vector<uint8_t> pixels;
  std::string text;
  int row = 0;
  int column = 0;
  friend bool operator==(const Screen&, const Screen&) = default;
};

// A screen with something of the calculator's on every row (in several colours), so a wrong scroll
// shows, and the cursor where `row`/`column` say.
Screen print(const std::vector<std::string>& pieces, int row, int column) {
  testing::FakeHost host;
  Display display(host);
  for (int r = 1; r <= Display::kRows; ++r) {
    // Runs through 1 to 15 and misses 0: row 14 gets 15, row 15 gets 1.
    display.setColor(r % 15 + 1);
    display.placeCursor(r, 1);
    display.write("row " + std::to_string(r) + " of the calculator");
  }
  display.setColor(14);
  display.setCursor(row, column);
  Teletype teletype(display);
  for (const auto& piece : pieces) teletype.write(piece);
  Screen screen;
  // Copied out, as the display and its raster are gone once this function returns.
  screen.pixels.assign(display.raster(), display.raster() + Display::kWidth * Display::kHeight);
  // Characters are joined row by row without breaks, so row r starts at (r - 1) × 80.
  for (int r = 1; r <= Display::kRows; ++r)
    for (int c = 1; c <= Display::kColumns; ++c) screen.text += static_cast<char>(display.character(r, c));
  screen.row = display.cursorRow();
  screen.column = display.cursorColumn();
  // The escape sequences in the mixed text ask for a colour, and must not change the current one.
  EXPECT_EQ(display.currentColor(), 14);
  return screen;
}

std::vector<std::string> bytewise(const std::string& bytes) {
  std::vector<std::string> pieces;
  for (const char c : bytes) pieces.emplace_back(1, c);
  return pieces;
}

std::vector<std::string> randomPieces(const std::string& bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> pieces;
  for (size_t at = 0; at < bytes.size();) {
    // Up to 700 bytes can hold many line ends, and a cut may fall inside an escape sequence or a
    // two-byte character. The last piece is shortened by substr.
    const size_t length = std::uniform_int_distribution<size_t>(1, 700)(random);
    pieces.push_back(bytes.substr(at, length));
    at += length;
  }
  return pieces;
}

TEST(TeletypeTest, TheScreenIsTheSameWhateverPiecesTheBytesComeIn) {
  std::string lines;
  for (int n = 1; n <= 400; ++n) lines += std::to_string(n * 7919) + "\r\n";
  std::string mixed;
  for (int n = 0; n < 90; ++n) {
    mixed += "line " + std::to_string(n) + "\tcol\x08X\r\n";
    if (n % 7 == 0) mixed += std::string(170, static_cast<char>('a' + n % 26));  // wraps twice
    if (n % 11 == 0) mixed += "\x1B[1;31mgone\x1B[0m caf\xC3\xA9\n\r";
    if (n % 13 == 0) mixed += "\n\n\n\n";
  }
  const struct {
    const char* what;
    std::string bytes;
    int row;
    int column;
  } cases[] = {
      {"a few lines from the middle", "one\r\ntwo\r\nthree", 10, 5},
      {"exactly the window's height", std::string(29, '\n') + "end", 29, 1},
      {"one line more than the window", std::string(30, '\n') + "end", 29, 1},
      {"many numbered lines", lines, 29, 1},
      {"wrapping, tabs, backspace, escapes, UTF-8", mixed, 25, 40},
      {"from row 30", "\r\nfirst\r\nsecond" + std::string(40, '\n'), 30, 3},
      {"from past the end of row 29", "x\ny", 29, 81},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Screen oneByteAtATime = print(bytewise(c.bytes), c.row, c.column);
    EXPECT_TRUE(print({c.bytes}, c.row, c.column) == oneByteAtATime);
    for (const unsigned seed : {1u, 2u, 3u})
      EXPECT_TRUE(print(randomPieces(c.bytes, seed), c.row, c.column) == oneByteAtATime);
  }
}

TEST(TeletypeTest, AFloodLeavesItsLastLinesOnScreen) {
  std::string bytes;
  for (int n = 1; n <= 1000; ++n) bytes += std::to_string(n) + "\n\r";
  const Screen screen = print({bytes}, 29, 1);
  // Lines 973..1000 fill rows 1-28, the last line end left row 29 blank; row 30 keeps its text.
  EXPECT_EQ(screen.text.substr(0, 4), "973 ");
  // The space after the number shows that nothing of an earlier, longer text is left behind it.
  EXPECT_EQ(screen.text.substr(27 * 80, 5), "1000 ");
  EXPECT_EQ(screen.text.substr(28 * 80, 80), std::string(80, ' '));
  EXPECT_EQ(screen.text.substr(29 * 80, 6), "row 30");
  EXPECT_EQ(screen.row, 29);
  EXPECT_EQ(screen.column, 1);
}

}  // namespace
}  // namespace zan::console
