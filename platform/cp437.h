// The code page 437 screen character set: each of the 256 codes as the Unicode character it shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zan::platform {

/// Unicode code point shown for each code page 437 code. Code 0 is blank (U+0020 here); codes
/// 1–31 and 127 are the graphic characters (☺ ☻ ♥ … ⌂), not control characters.
extern const std::array<char32_t, 256> kCp437ToUnicode;

/// The code page 437 code of a Unicode character, if it has one. Code 0 has no character.
std::optional<uint8_t> cp437FromUnicode(char32_t character);

/// Appends the UTF-8 encoding of a code point.
void appendUtf8(std::string& out, char32_t character);

/// The most bytes writeUtf8 writes for one code point.
inline constexpr size_t kUtf8MaxBytes = 4;

/// Writes the UTF-8 encoding of a code point at `out`, which has room for kUtf8MaxBytes; returns
/// how many bytes it wrote. It cannot fail, so a whole line can be encoded into a buffer and
/// appended at once.
size_t writeUtf8(char32_t character, char* out) noexcept;

/// Code page 437 text as UTF-8 for a reader of text (a spooler, a page): ASCII and the control codes
/// stay as they are, so line ends and form feeds act instead of being drawn; codes 128–255 become
/// the characters they show.
std::string cp437AsUtf8(std::string_view bytes);

/// Decodes the UTF-8 character that starts at `at`. On success `at` moves past it; on a malformed
/// sequence (a stray continuation byte, an invalid lead, a truncated or interrupted sequence) the
/// result is empty and `at` moves on by one byte, so a caller that skips bad input resynchronises
/// at the next byte. `at` must be within `text`.
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& at);

}  // namespace zan::platform
