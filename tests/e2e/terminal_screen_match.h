// Whether a terminal read through TerminalSession shows what a headless snapshot shows: the texts
// exactly, the glyph cells in their colours, the cells where lines cross as any block shape.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "platform/glyphs.h"
#include "platform/host.h"
#include "tests/e2e/headless_run.h"
#include "tests/e2e/terminal_session.h"

namespace zan::testing {

inline bool isBlockShape(char32_t c) {
  // Sextants and the block elements: where lines cross a cell the terminal shows its shape.
  return (c >= 0x1FB00 && c <= 0x1FB3B) || (c >= 0x2580 && c <= 0x259F);
}

inline uint32_t rgbOf(uint8_t color) {
  const auto& entry = platform::kPalette[color];
  return (uint32_t{platform::expandComponent(entry.red)} << 16) |
         (uint32_t{platform::expandComponent(entry.green)} << 8) | platform::expandComponent(entry.blue);
}

// The colours of a text cell in the snapshot: ink where the glyph is set, paper elsewhere.
inline std::optional<std::pair<uint8_t, uint8_t>> cellColors(const Snapshot& shot, int row, int column,
                                                             uint8_t code) {
  const auto& glyph = platform::kGlyphs[code];
  std::optional<uint8_t> ink;
  std::optional<uint8_t> paper;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t pixel = shot.pixel(column * 8 + x, row * 16 + y);
      auto& slot = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0 ? ink : paper;
      if (slot && *slot != pixel) return std::nullopt;  // not a plain glyph (a line crosses it)
      slot = pixel;
    }
  }
  if (!ink || !paper) return std::nullopt;
  return std::make_pair(*ink, *paper);
}

// Every text row as the snapshot has it and every glyph cell in the snapshot's colours; the first
// difference. Where the snapshot's grid has a blank the terminal may show what the pixels are: a
// block shape where lines cross the cell, or the character whose glyph the pixels exactly are.
inline ::testing::AssertionResult matches(const TerminalSession& session, const Snapshot& shot) {
  for (int row = 0; row < platform::kTextRows; ++row) {
    std::string shown;
    std::string expected;
    for (int column = 0; column < platform::kTextColumns; ++column) {
      const char32_t c = session.cell(row, column).character;
      std::string want = shot.text(row + 1, column + 1, 1);
      std::string got;
      platform::appendUtf8(got, c);
      if (got != want && want == " ") {
        const auto code = platform::cp437FromUnicode(c);
        if (isBlockShape(c) || (code && cellColors(shot, row, column, *code))) got = " ";
      }
      shown += got;
      expected += want;
    }
    if (shown != expected) {
      return ::testing::AssertionFailure()
             << "row " << row + 1 << " shows \"" << shown << "\" instead of \"" << expected << "\"";
    }
  }
  for (int row = 0; row < platform::kTextRows; ++row) {
    for (int column = 0; column < platform::kTextColumns; ++column) {
      const TerminalCell cell = session.cell(row, column);
      if (cell.character == U' ' || isBlockShape(cell.character)) continue;
      // The snapshot shows line entry's cursor inverted in its cell; the terminal shows its own.
      if (row == session.cursor().row && column == session.cursor().col) continue;
      const auto code = platform::cp437FromUnicode(cell.character);
      if (!code) continue;
      const auto colors = cellColors(shot, row, column, *code);
      if (!colors) continue;
      if (cell.foreground != rgbOf(colors->first) || cell.background != rgbOf(colors->second)) {
        return ::testing::AssertionFailure()
               << "row " << row + 1 << " column " << column + 1 << " is in " << std::hex << cell.foreground
               << " on " << cell.background << " instead of " << rgbOf(colors->first) << " on "
               << rgbOf(colors->second);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zan::testing
