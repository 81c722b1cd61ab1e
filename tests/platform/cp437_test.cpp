// UTF-8 in and out of the screen character set: every code survives the round trip, and malformed
// input is skipped one byte at a time so the next good character is still found.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zan::platform {
namespace {

TEST(Utf8, EveryScreenCharacterRoundTrips) {
  for (int code = 1; code < 256; ++code) {
    std::string encoded;
    appendUtf8(encoded, kCp437ToUnicode[static_cast<size_t>(code)]);
    size_t at = 0;
    const auto decoded = decodeUtf8(encoded, at);
    ASSERT_TRUE(decoded.has_value()) << code;
    EXPECT_EQ(at, encoded.size()) << code;
    EXPECT_EQ(cp437FromUnicode(*decoded), code) << code;
  }
}

TEST(Utf8, WritesEachLengthOfSequence) {
  const struct {
    char32_t character;
    std::string expected;
  } cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u2591', "\xE2\x96\x91"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    char bytes[kUtf8MaxBytes + 1] = {'?', '?', '?', '?', '?'};
    const size_t length = writeUtf8(c.character, bytes);
    EXPECT_EQ(std::string(bytes, length), c.expected) << static_cast<uint32_t>(c.character);
    EXPECT_EQ(bytes[length], '?') << "wrote past its bytes";
    std::string appended = "x";
    appendUtf8(appended, c.character);
    EXPECT_EQ(appended, "x" + c.expected);
  }
}

// Decodes the whole text the way a caller that skips bad input does; nullopt marks a skipped byte.
std::vector<std::optional<char32_t>> decodeAll(const std::string& text) {
  std::vector<std::optional<char32_t>> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t before = at;
    out.push_back(decodeUtf8(text, at));
    if (at <= before) {
      ADD_FAILURE() << "no progress at " << before;
      break;
    }
  }
  return out;
}

TEST(Utf8, MalformedInputIsSkippedByteByByte) {
  using Chars = std::vector<std::optional<char32_t>>;
  const struct {
    std::string text;
    Chars expected;
  } cases[] = {
      {"A\xC3\xA9Z", {U'A', U'\u00E9', U'Z'}},
      {"\xE2\x96\x91", {U'\u2591'}},
      {"\xF0\x9F\x98\x80", {U'\U0001F600'}},
      {"\x80"
       "A",
       {std::nullopt, U'A'}},  // stray continuation byte
      {"\xFF"
       "A",
       {std::nullopt, U'A'}},  // no lead byte has this form
      {"\xC3"
       "A",
       {std::nullopt, U'A'}},  // interrupted two-byte sequence
      {"\xE2\x96"
       "A",
       {std::nullopt, std::nullopt, U'A'}},        // interrupted three-byte sequence
      {"\xE2\x96", {std::nullopt, std::nullopt}},  // truncated at the end
      {"\xF0\x9F\x98", {std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeAll(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace zan::platform
