// The teletype's byte rules and its escape-sequence filter.
#include "console/teletype.h"

#include <algorithm>

#include "platform/cp437.h"

namespace zan::console {

namespace {

// Filters a byte stream and prints what remains. Each byte is first offered to the sequence state
// machine, and only those it declines act as text or control bytes. The state outlives a write, so
// a sequence may be split between calls. Once a line end falls on the bottom row, characters go to
// a ring of pending lines instead of the display, and the end of the write scrolls once and draws
// them.
constexpr uint8_t kLightGrey = 7;

}  // namespace

Teletype::Teletype(Display& display) : display_(display) {}

void Teletype::advanceRow() {
  if (display_.cursorRow() >= Display::kTextWindowLastRow) {
    // The cursor's row is the newest pending line; it comes in blank.
    pendingLines_[static_cast<size_t>(pendingScrolls_ % kWindowRows)].fill(' ');
    ++pendingScrolls_;
    display_.setCursor(Display::kTextWindowLastRow, display_.cursorColumn());
  } else {
    display_.setCursor(display_.cursorRow() + 1, display_.cursorColumn());
  }
}

void Teletype::printCharacter(uint8_t character) {
  // Wrapping waits for the next character, so text that exactly fills a row does not scroll, and a
  // carriage return after it still acts on that same row.
  if (display_.cursorColumn() > Display::kColumns) {
    display_.setCursor(display_.cursorRow(), 1);
    advanceRow();
  }
  const int column = display_.cursorColumn();
  if (pendingScrolls_ > 0) {
    // While scrolls are pending the cursor stays on the bottom row, so the newest pending line is
    // the one being printed.
    pendingLines_[static_cast<size_t>((pendingScrolls_ - 1) % kWindowRows)][static_cast<size_t>(column - 1)] =
        character;
  } else {
    const int color = display_.currentColor();
    // Glyphs are drawn in the display's current color, so it is switched here and put back
    // afterwards.
    display_.setColor(kLightGrey);
    display_.drawGlyph(display_.cursorRow(), column, character);
    display_.setColor(color);
  }
  display_.setCursor(display_.cursorRow(), column + 1);
}

void Teletype::settleScrolls() {
  if (pendingScrolls_ == 0) return;
  const int shown = std::min(pendingScrolls_, kWindowRows);
  display_.scrollTextWindow(shown);
  const int color = display_.currentColor();
  display_.setColor(kLightGrey);
  for (int i = 0; i < shown; ++i) {
    const int line = pendingScrolls_ - shown + i;
    const PendingLine& text = pendingLines_[static_cast<size_t>(line % kWindowRows)];
    const int row = Display::kTextWindowLastRow - shown + 1 + i;
    for (int column = 1; column <= Display::kColumns; ++column) {
      // A blank glyph is what the scroll brought in already.
      const uint8_t character = text[static_cast<size_t>(column - 1)];
      if (character != ' ') display_.drawGlyph(row, column, character);
    }
  }
  display_.setColor(color);
  pendingScrolls_ = 0;
}

void Teletype::write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (inSequence(byte)) continue;
    actOnText(byte);
  }
  settleScrolls();
}

bool Teletype::inSequence(uint8_t byte) {
  switch (state_) {
    case State::Escape:
      if (byte == '[') {
        state_ = State::ControlSequence;
      } else if (byte == ']') {
        state_ = State::OperatingSystemCommand;
      } else if (byte < 0x20 || byte >= 0x30) {
        state_ = State::Text;  // a two-byte sequence ends with its second byte
      }
      return true;
    case State::ControlSequence:
      if (byte >= 0x40 && byte <= 0x7E) state_ = State::Text;
      return true;
    case State::OperatingSystemCommand:
      // The bell byte ends the command here and makes no sound.
      if (byte == 7) state_ = State::Text;
      if (byte == 27) state_ = State::OscEscape;
      return true;
    case State::OscEscape:
      state_ = byte == '\\' ? State::Text : State::OperatingSystemCommand;
      return true;
    case State::Utf8:
      if ((byte & 0xC0) == 0x80) {
        // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 3 × 64 + 41 = 233,
        // the code point of é.
        codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
        if (--utf8Remaining_ == 0) {
          state_ = State::Text;
          const auto code = platform::cp437FromUnicode(static_cast<char32_t>(codePoint_));
          printCharacter(code ? *code : '?');
        }
        return true;
      }
      // The state is reset before the byte is handed back, since it may itself start a new
      // sequence. C3 followed by A prints "?A".
      state_ = State::Text;
      printCharacter('?');
      return false;  // the byte that broke the sequence is handled as text
    case State::Text:
      return false;
  }
  return false;
}

void Teletype::actOnText(uint8_t byte) {
  switch (byte) {
    case 7:
      display_.beep();
      return;
    case 8:
      if (display_.cursorColumn() > 1) display_.setCursor(display_.cursorRow(), display_.cursorColumn() - 1);
      return;
    case 9:
      // Prints at least one blank and stops at columns 9, 17 and so on, or at the row's end. From
      // column 3 it prints six.
      do {
        printCharacter(' ');
      } while ((display_.cursorColumn() - 1) % 8 != 0 && display_.cursorColumn() <= Display::kColumns);
      return;
    case 10:
      // The column is kept, so a line feed without a carriage return continues further down at the
      // same column.
      advanceRow();
      return;
    case 13:
      display_.setCursor(display_.cursorRow(), 1);
      return;
    case 27:
      state_ = State::Escape;
      return;
    default:
      if (byte < 0x20 || byte == 0x7F) return;  // other control bytes print nothing
      if (byte >= 0xC0 && byte < 0xF8) {
        state_ = State::Utf8;
        // The lead byte tells how many bytes follow and which of its low bits belong to the code
        // point. E2 expects two more and contributes 2.
        utf8Remaining_ = byte >= 0xF0 ? 3 : (byte >= 0xE0 ? 2 : 1);
        codePoint_ = byte & (byte >= 0xF0 ? 0x07u : (byte >= 0xE0 ? 0x0Fu : 0x1Fu));
        return;
      }
      // A continuation byte without a lead byte, or a byte from 0xF8 up, is shown as a question
      // mark.
      printCharacter(byte < 0x80 ? byte : '?');
      return;
  }
}

}  // namespace zan::console
