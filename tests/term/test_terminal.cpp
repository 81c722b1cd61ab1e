// The test terminal: a byte reader for the subset of control sequences the encoders may write.
#include "tests/term/test_terminal.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>

#include "platform/cp437.h"

namespace zan::platform::term::testing {

namespace {

constexpr char kEscape = '\x1b';

// Splits a parameter list at its semicolons, an empty field counting as 0: "3;;5" gives 3, 0, 5
// and "" gives a single 0. The result is never empty, which is why callers may read numbers[0]
// without a check.
std::vector<int> numbersOf(std::string_view text) {
  std::vector<int> numbers;
  size_t at = 0;
  for (;;) {
    // find returns npos after the last semicolon; the minimum turns that into the end of the text,
    // which also ends the loop below.
    const size_t end = std::min(text.find(';', at), text.size());
    int number = 0;
    if (end > at) {
      const auto [stop, error] = std::from_chars(text.data() + at, text.data() + end, number);
      if (error != std::errc{} || stop != text.data() + end) ADD_FAILURE() << "bad parameter in " << text;
    }
    numbers.push_back(number);
    if (end == text.size()) return numbers;
    at = end + 1;
  }
}

}  // namespace

// Packs four characters of six bits into a 24-bit group and writes out its bytes, one fewer for
// each '='. "TWE=" has the values 19, 22 and 4, then padding, and gives the two bytes 77 and 97.
// Bad input is reported as a test failure, and decoding goes on.
std::vector<uint8_t> decodeBase64(std::string_view text) {
  const auto valueOf = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<uint8_t> out;
  if (text.size() % 4 != 0) ADD_FAILURE() << "base64 of " << text.size() << " characters";
  for (size_t at = 0; at + 4 <= text.size(); at += 4) {
    uint32_t group = 0;
    int padding = 0;
    for (size_t i = 0; i < 4; ++i) {
      const char c = text[at + i];
      // Padding counts only as the third or fourth character of the last group; anywhere else '='
      // falls through to valueOf and is reported. The shift still happens, so the earlier
      // characters end up in their proper bits.
      if (c == '=' && at + 4 == text.size() && i >= 2) {
        ++padding;
        group <<= 6;
        continue;
      }
      const int value = valueOf(c);
      if (value < 0 || padding > 0) ADD_FAILURE() << "bad base64 at " << at + i;
      // The maximum keeps the -1 of a bad character from setting every bit of the group.
      group = group << 6 | static_cast<uint32_t>(std::max(value, 0));
    }
    out.push_back(static_cast<uint8_t>(group >> 16));
    if (padding < 2) out.push_back(static_cast<uint8_t>(group >> 8));
    if (padding < 1) out.push_back(static_cast<uint8_t>(group));
  }
  return out;
}

TestTerminal::TestTerminal(int columns, int rows, TerminalCellSize cellSize)
    : columns_(columns),
      rows_(rows),
      cellSize_(cellSize),
      cells_(static_cast<size_t>(columns * rows)),
      canvas_(static_cast<size_t>(columns * cellSize.widthPx * rows * cellSize.heightPx)) {}

// Builds the picture a viewer would see, then compares it with the frame, each raster pixel
// standing for a block of scale x scale screen pixels. The origin is in cells, not pixels. The
// result is the number of screen pixels that differ, so 0 means a full match.
int TestTerminal::wrongPixels(const Frame& frame, ScreenOrigin origin, PixelMatch match, int scale) const {
  // Sixel registers hold whole percentages, so a colour may come back slightly off: 33 percent
  // becomes 84. Matching by nearest entry accepts that. On a tie the lower palette number wins, as
  // only a smaller distance replaces the best.
  const auto nearestPaletteColor = [](Rgb rgb) {
    uint8_t best = 0;
    int bestDistance = 1 << 30;
    for (uint8_t color = 0; color < 16; ++color) {
      const Rgb p = paletteRgb(color);
      const int distance = (p.red - rgb.red) * (p.red - rgb.red) +
                           (p.green - rgb.green) * (p.green - rgb.green) +
                           (p.blue - rgb.blue) * (p.blue - rgb.blue);
      if (distance < bestDistance) {
        best = color;
        bestDistance = distance;
      }
    }
    return best;
  };
  // Kitty images over sixel pixels over black, the later placed over the earlier.
  std::vector<Rgb> shownPixels = canvas_;
  const int widthPx = columns_ * cellSize_.widthPx;
  std::vector<const KittyImage*> images;
  for (const auto& [id, image] : kittyImages) images.push_back(&image);
  // The images are keyed by id, which says nothing about which lies on top; placedAt does.
  std::sort(images.begin(), images.end(), [](auto* a, auto* b) { return a->placedAt < b->placedAt; });
  for (const KittyImage* image : images) {
    for (int y = 0; y < image->shownHeight; ++y) {
      for (int x = 0; x < image->shownWidth; ++x) {
        // Picks the source pixel by integer scaling: for an image 8 wide shown 16 wide, column 5
        // reads 5 * 8 / 16 = 2. Multiplying first keeps the fraction from being lost early.
        const int sourceX = x * image->width / image->shownWidth;
        const int sourceY = y * image->height / image->shownHeight;
        // There is no bounds check here because kittyCommand stores an image only if its shown
        // size fits the terminal.
        shownPixels[static_cast<size_t>((image->y + y) * widthPx + image->x + x)] =
            image->pixels[static_cast<size_t>(sourceY * image->width + sourceX)];
      }
    }
  }
  int wrong = 0;
  const int heightPx = rows_ * cellSize_.heightPx;
  for (int y = 0; y < kRasterHeight * scale; ++y) {
    for (int x = 0; x < kRasterWidth * scale; ++x) {
      const int shownX = origin.column * cellSize_.widthPx + x;
      const int shownY = origin.row * cellSize_.heightPx + y;
      // A pixel beyond the terminal counts as wrong. It must be skipped before the lookup, since
      // an x past the right edge would read from the next pixel row.
      if (shownX >= widthPx || shownY >= heightPx) {
        ++wrong;
        continue;
      }
      const Rgb shown = shownPixels[static_cast<size_t>(shownY * widthPx + shownX)];
      const uint8_t color = frame.pixels[y / scale * kRasterWidth + x / scale];
      const bool right =
          match == PixelMatch::Exact ? shown == paletteRgb(color) : nearestPaletteColor(shown) == color;
      if (!right) ++wrong;
    }
  }
  return wrong;
}

// Dispatches on the byte after each escape; every handler takes the index behind that introducer
// and returns the index of the first byte it did not use. Cursor, colours and a half-sent kitty
// image carry over between calls, but a single escape sequence must be complete within one call.
// An unknown sequence or a control byte, a newline included, fails the test and leaves the rest
// unread.
void TestTerminal::write(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] == kEscape) {
      if (at + 1 >= bytes.size()) {
        ADD_FAILURE() << "lone escape at the end";
        return;
      }
      switch (bytes[at + 1]) {
        case '[':
          at = controlSequence(bytes, at + 2);
          break;
        case 'P':
          at = deviceControlString(bytes, at + 2);
          break;
        case '_':
          at = applicationProgramCommand(bytes, at + 2);
          break;
        default:
          ADD_FAILURE() << "unknown escape sequence ESC " << bytes[at + 1];
          return;
      }
      continue;
    }
    // decodeUtf8 moves the index on, so the start is kept for the failure message.
    const size_t before = at;
    const auto character = decodeUtf8(bytes, at);
    if (!character || *character < 0x20 || (*character >= 0x7F && *character < 0xA0)) {
      ADD_FAILURE() << "control or malformed byte " << int(static_cast<uint8_t>(bytes[before])) << " at "
                    << before;
      return;
    }
    putCharacter(*character);
  }
}

// Wraps late: a character in the last column leaves the cursor there and only sets pendingWrap_,
// and the next character moves to the new row. A full last row is therefore fine; one more
// character is a failure, as this terminal does not scroll.
void TestTerminal::putCharacter(char32_t character) {
  if (pendingWrap_) {
    cursorColumn = 0;
    ++cursorRow;
    pendingWrap_ = false;
  }
  if (cursorRow >= rows_) {
    ADD_FAILURE() << "written past the last row";
    cursorRow = rows_ - 1;
  }
  cells_[static_cast<size_t>(cursorRow * columns_ + cursorColumn)] = {character, foreground_, background_};
  ++charactersWritten;
  if (cursorColumn + 1 == columns_) {
    pendingWrap_ = true;
  } else {
    ++cursorColumn;
  }
}

// Reads an optional '?', digits and semicolons, an optional space and the final byte, then accepts
// only the listed combinations. The cursor shape depends on linuxConsole: a space and 'q'
// normally, '?' and 'c' on the console, and each form fails in the other setting.
size_t TestTerminal::controlSequence(std::string_view bytes, size_t at) {
  const bool privateMode = at < bytes.size() && bytes[at] == '?';
  if (privateMode) ++at;
  const size_t start = at;
  while (at < bytes.size() && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) ++at;
  const std::string_view parameters = bytes.substr(start, at - start);
  const bool space = at < bytes.size() && bytes[at] == ' ';
  if (space) ++at;
  if (at >= bytes.size()) {
    ADD_FAILURE() << "unfinished control sequence";
    return bytes.size();
  }
  const char final = bytes[at];
  const std::vector<int> numbers = numbersOf(parameters);
  if (privateMode && !space && (final == 'h' || final == 'l') && parameters == "25") {
    cursorVisible = final == 'h';
  } else if (!privateMode && space && final == 'q' && !linuxConsole) {
    cursorShape = numbers[0];
  } else if (privateMode && !space && final == 'c' && linuxConsole) {
    consoleCursorType = numbers[0];
  } else if (!privateMode && !space && final == 'H') {
    // Positions on the wire start at 1, and an omitted or zero value counts as 1: "3;4H" goes to
    // row 2, column 3 here, and a bare "H" to the top left.
    cursorRow = std::max(numbers[0], 1) - 1;
    cursorColumn = std::max(numbers.size() > 1 ? numbers[1] : 1, 1) - 1;
    if (cursorRow >= rows_ || cursorColumn >= columns_)
      ADD_FAILURE() << "CUP off the terminal: " << parameters;
    pendingWrap_ = false;
  } else if (!privateMode && !space && final == 'C') {
    // Moving right stops at the last column and never wraps; a count of 0 moves by one.
    cursorColumn = std::min(cursorColumn + std::max(numbers[0], 1), columns_ - 1);
    pendingWrap_ = false;
  } else if (!privateMode && !space && final == 'm') {
    selectGraphicRendition(numbers);
  } else {
    ADD_FAILURE() << "unknown control sequence " << (privateMode ? "?" : "") << parameters
                  << (space ? " " : "") << final;
  }
  return at + 1;
}

// Applies the parameters from left to right to the colours that later characters take. A bare "m"
// arrives as a single 0 and so resets both colours.
void TestTerminal::selectGraphicRendition(const std::vector<int>& parameters) {
  if (linuxConsole) {
    consoleRendition(parameters);
    return;
  }
  for (size_t i = 0; i < parameters.size(); ++i) {
    const int p = parameters[i];
    if (p == 0) {
      foreground_ = background_ = {};
    } else if (p == 38 || p == 48) {
      TermColor color;
      if (i + 4 < parameters.size() && parameters[i + 1] == 2) {
        color.kind = TermColor::Kind::Direct;
        color.rgb = {static_cast<uint8_t>(parameters[i + 2]), static_cast<uint8_t>(parameters[i + 3]),
                     static_cast<uint8_t>(parameters[i + 4])};
        // Skips the colour's own parameters; otherwise the red, green and blue values would be
        // read as further attributes.
        i += 4;
      } else if (i + 2 < parameters.size() && parameters[i + 1] == 5) {
        color.kind = TermColor::Kind::Indexed;
        color.number = parameters[i + 2];
        i += 2;
      } else {
        ADD_FAILURE() << "incomplete extended colour";
        return;
      }
      (p == 38 ? foreground_ : background_) = color;
    } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
      // The bright range maps onto 8 to 15, so 91 becomes colour 9 and 31 colour 1.
      foreground_ = {TermColor::Kind::Ansi, {}, p >= 90 ? p - 90 + 8 : p - 30};
    } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
      background_ = {TermColor::Kind::Ansi, {}, p >= 100 ? p - 100 + 8 : p - 40};
    } else {
      ADD_FAILURE() << "unknown SGR " << p;
    }
  }
}

// Keeps intensity and colour apart and joins them only after the whole list, so "1;34" and "34;1"
// both give colour 12. Both persist between calls: after a 1, a later 31 gives 9 until 22 or 0
// arrives. Extended and bright colour codes are failures here.
void TestTerminal::consoleRendition(const std::vector<int>& parameters) {
  for (const int p : parameters) {
    if (p == 0) {
      consoleBold_ = false;
      consoleForeground_ = -1;
      background_ = {};
    } else if (p == 1 || p == 22) {
      consoleBold_ = p == 1;
    } else if (p >= 30 && p <= 37) {
      consoleForeground_ = p - 30;
    } else if (p >= 40 && p <= 47) {
      background_ = {TermColor::Kind::Ansi, {}, p - 40};
    } else {
      ADD_FAILURE() << "SGR " << p << ", which the Linux console does not show as meant";
    }
  }
  // The console's attribute: the colour, brightened by the intensity.
  if (consoleForeground_ < 0) {
    foreground_ = {};
  } else {
    foreground_ = {TermColor::Kind::Ansi, {}, consoleForeground_ + (consoleBold_ ? 8 : 0)};
  }
}

size_t TestTerminal::deviceControlString(std::string_view bytes, size_t at) {
  const size_t end = bytes.find("\x1b\\", at);
  if (end == std::string_view::npos) {
    ADD_FAILURE() << "unterminated device control string";
    return bytes.size();
  }
  const std::string_view body = bytes.substr(at, end - at);
  const size_t q = body.find('q');
  if (q == std::string_view::npos) {
    ADD_FAILURE() << "a device control string that is not sixel";
  } else {
    sixel(body.substr(0, q), body.substr(q + 1));
  }
  return end + 2;
}

// Draws the picture straight into canvas_ from the top left of the cursor's cell, and records both
// the declared size and the extent really painted.
void TestTerminal::sixel(std::string_view parameters, std::string_view data) {
  if (parameters != "0;1;0") ADD_FAILURE() << "sixel parameters " << parameters << " (want 0;1;0)";
  SixelImage image;
  image.x = cursorColumn * cellSize_.widthPx;
  image.y = cursorRow * cellSize_.heightPx;
  // The registers start afresh for each image, so an image has to define every colour it uses,
  // even one an earlier image defined.
  std::array<Rgb, 256> registers{};
  std::array<bool, 256> defined{};
  int color = -1;
  int x = 0;
  // The pixel offset of the current six-row band's top, so it grows in steps of 6.
  int band = 0;
  size_t at = 0;
  const auto number = [&]() {
    const size_t start = at;
    while (at < data.size() && ((data[at] >= '0' && data[at] <= '9') || data[at] == ';')) ++at;
    return numbersOf(data.substr(start, at - start));
  };
  // A sixel character less '?' gives six bits, the lowest being the top pixel: 'A' is 2 and sets
  // only the second pixel down. Clear bits leave the canvas as it was, so "?" merely moves x on,
  // and several colours can share one band.
  const auto paint = [&](char sixelChar, int count) {
    if (sixelChar < '?' || sixelChar > '~') {
      ADD_FAILURE() << "bad sixel " << int(sixelChar);
      return;
    }
    if (color < 0 || !defined[static_cast<size_t>(color)]) ADD_FAILURE() << "sixel in an undefined colour";
    const int bits = sixelChar - '?';
    for (int i = 0; i < count; ++i, ++x) {
      for (int bit = 0; bit < 6; ++bit) {
        if ((bits & (1 << bit)) == 0) continue;
        const int px = image.x + x;
        const int py = image.y + band + bit;
        image.drawnWidth = std::max(image.drawnWidth, x + 1);
        image.drawnHeight = std::max(image.drawnHeight, band + bit + 1);
        if (px < columns_ * cellSize_.widthPx && py < rows_ * cellSize_.heightPx) {
          canvas_[static_cast<size_t>(py * columns_ * cellSize_.widthPx + px)] =
              registers[static_cast<size_t>(std::max(color, 0))];
        } else {
          ADD_FAILURE() << "sixel off the terminal";
        }
      }
    }
  };
  bool first = true;
  while (at < data.size()) {
    const char c = data[at++];
    if (c == '"') {
      const std::vector<int> attributes = number();
      // Only the very first command may be the raster attributes, which is what the flag, cleared
      // after each command, checks.
      if (!first || attributes.size() != 4 || attributes[0] != 1 || attributes[1] != 1) {
        ADD_FAILURE() << "raster attributes must come first, as 1;1;width;height";
      } else {
        image.declaredWidth = attributes[2];
        image.declaredHeight = attributes[3];
      }
    } else if (c == '#') {
      const std::vector<int> values = number();
      color = values[0];
      // Five values define a register and select it; a single value only selects one.
      if (values.size() == 5) {
        if (values[1] != 2) ADD_FAILURE() << "colour space " << values[1];
        const auto level = [](int percent) {
          if (percent < 0 || percent > 100) ADD_FAILURE() << "percent " << percent;
          // Adding 50 rounds to the nearest level: 67 percent gives (17085 + 50) / 100 = 171, and
          // 100 percent gives 255.
          return static_cast<uint8_t>((percent * 255 + 50) / 100);
        };
        registers[static_cast<size_t>(color)] = {level(values[2]), level(values[3]), level(values[4])};
        defined[static_cast<size_t>(color)] = true;
      } else if (values.size() != 1) {
        ADD_FAILURE() << "colour introducer with " << values.size() << " values";
      }
    } else if (c == '!') {
      const std::vector<int> count = number();
      if (at >= data.size()) {
        ADD_FAILURE() << "repeat at the end";
        break;
      }
      // The character after the count is the pattern to repeat, so it is consumed here and not
      // seen by the loop as a command.
      paint(data[at++], count[0]);
    } else if (c == '$') {
      x = 0;
    } else if (c == '-') {
      x = 0;
      band += 6;
    } else {
      paint(c, 1);
    }
    first = false;
  }
  if (image.drawnWidth > image.declaredWidth || image.drawnHeight > image.declaredHeight) {
    ADD_FAILURE() << "sixels reach " << image.drawnWidth << " x " << image.drawnHeight
                  << " past the declared " << image.declaredWidth << " x " << image.declaredHeight;
  }
  sixelImages.push_back(image);
  // The cursor goes to the row below the image, as terminals with sixel scrolling do.
  cursorRow = std::min((image.y + image.drawnHeight - 1) / cellSize_.heightPx + 1, rows_ - 1);
}

size_t TestTerminal::applicationProgramCommand(std::string_view bytes, size_t at) {
  const size_t end = bytes.find("\x1b\\", at);
  if (end == std::string_view::npos || at >= bytes.size() || bytes[at] != 'G') {
    ADD_FAILURE() << "an application program command that is not a finished graphics command";
    return bytes.size();
  }
  const std::string_view body = bytes.substr(at + 1, end - at - 1);
  const size_t semicolon = body.find(';');
  // Without a semicolon the substring up to npos is the whole body, so a command with keys alone
  // gets an empty payload.
  kittyCommand(body.substr(0, semicolon),
               semicolon == std::string_view::npos ? std::string_view{} : body.substr(semicolon + 1));
  return end + 2;
}

// Gathers an image over one or more chunks. The first brings all the keys, later ones only m, and
// payloads are appended while m is 1. The chunk with m=0 decodes the whole and places it at the
// cursor as it stands then. An image that fails the size or position check is not stored.
void TestTerminal::kittyCommand(std::string_view keyText, std::string_view payload) {
  ++kittyChunks;
  std::map<std::string, std::string> keys;
  for (size_t at = 0; at < keyText.size();) {
    const size_t end = std::min(keyText.find(',', at), keyText.size());
    const std::string_view pair = keyText.substr(at, end - at);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) ADD_FAILURE() << "graphics key without a value: " << pair;
    keys[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
    at = end + 1;
  }
  if (payload.size() > 4096) ADD_FAILURE() << "chunk of " << payload.size() << " bytes";
  // The test of kittyPending_ must come first: keys["a"] adds an entry when there is none, which
  // would break the check below that a later chunk holds one key.
  if (!kittyPending_ && keys["a"] == "d") {
    if (keys["d"] != "A") ADD_FAILURE() << "a deletion of other than all images: " << keyText;
    kittyImages.clear();
    return;
  }
  if (kittyPending_) {
    if (keys.size() != 1 || !keys.contains("m")) ADD_FAILURE() << "a later chunk with keys other than m";
  } else {
    kittyKeys_ = keys;
    kittyPayload_.clear();
    if (keys["a"] != "T" || keys["f"] != "24" || keys["q"] != "2" || keys["C"] != "1") {
      ADD_FAILURE() << "want a=T, f=24, q=2, C=1 in " << keyText;
    }
  }
  kittyPayload_ += payload;
  if (keys["m"] == "1") {
    if (payload.size() % 4 != 0) ADD_FAILURE() << "a chunk before the last that is not whole base64 groups";
    kittyPending_ = true;
    return;
  }
  if (keys["m"] != "0") ADD_FAILURE() << "no m key";
  kittyPending_ = false;
  KittyImage image;
  image.width = std::stoi(kittyKeys_["s"]);
  image.height = std::stoi(kittyKeys_["v"]);
  image.x = cursorColumn * cellSize_.widthPx;
  image.y = cursorRow * cellSize_.heightPx;
  // Looked up with contains because std::stoi throws on the empty string that a plain lookup would
  // give.
  image.columns = kittyKeys_.contains("c") ? std::stoi(kittyKeys_["c"]) : 0;
  image.rows = kittyKeys_.contains("r") ? std::stoi(kittyKeys_["r"]) : 0;
  // With c or r given, the image is stretched to that many cells, so c=80 on cells 8 wide shows
  // 640 pixels; without them it keeps its own size.
  image.shownWidth = image.columns > 0 ? image.columns * cellSize_.widthPx : image.width;
  image.shownHeight = image.rows > 0 ? image.rows * cellSize_.heightPx : image.height;
  std::vector<uint8_t> data = decodeBase64(kittyPayload_);
  const size_t size = static_cast<size_t>(image.width * image.height * 3);
  if (kittyKeys_["o"] == "z") {
    std::vector<uint8_t> inflated(size);
    uLongf inflatedSize = static_cast<uLongf>(size);
    if (uncompress(inflated.data(), &inflatedSize, data.data(), static_cast<uLong>(data.size())) != Z_OK) {
      ADD_FAILURE() << "the data does not inflate";
    }
    // uncompress reports how much it wrote; cutting the buffer to that lets the size check below
    // catch data that is too short.
    inflated.resize(inflatedSize);
    data = inflated;
  }
  if (data.size() != size) {
    ADD_FAILURE() << "image data of " << data.size() << " bytes for " << image.width << " x " << image.height;
    return;
  }
  if (image.x + image.shownWidth > columns_ * cellSize_.widthPx ||
      image.y + image.shownHeight > rows_ * cellSize_.heightPx) {
    ADD_FAILURE() << "image off the terminal";
    return;
  }
  for (size_t at = 0; at < size; at += 3) image.pixels.push_back({data[at], data[at + 1], data[at + 2]});
  image.placedAt = ++placements_;
  // An image sent under an id already in use replaces the old one, and its new placedAt puts it on
  // top.
  kittyImages[static_cast<uint32_t>(std::stoul(kittyKeys_["i"]))] = std::move(image);
}

}  // namespace zan::platform::term::testing
