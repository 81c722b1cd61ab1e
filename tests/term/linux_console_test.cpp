// The Linux console: which TERM names it, and cells on bright backgrounds as its eight
// backgrounds can show them.
#include "platform/term/linux_console.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zan::platform::term {
namespace {

TEST(TermLinuxConsole, ItsNames) {
  const struct {
    std::string_view termName;
    bool console;
  } cases[] = {
      {"linux", true},
      {"linux-16color", true},
      {"linux-m", true},
      {"linux2.6", true},
      {"xterm", false},
      {"xterm-256color", false},
      {"", false},
      {"lin", false},
      {"vt220", false},
      {"screen.linux", false},
      {"tmux-256color", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLinuxConsole(c.termName), c.console) << c.termName;
}

constexpr char32_t kUpper = U'\u2580';
constexpr char32_t kLower = U'\u2584';
constexpr char32_t kLeft = U'\u258C';
constexpr char32_t kRight = U'\u2590';
constexpr char32_t kFull = U'\u2588';

TEST(TermLinuxConsole, BrightBackgroundsAsTheConsoleCanShowThem) {
  const struct {
    const char* what;
    CellLook look;
    char32_t written;
    CellLook expected;
  } cases[] = {
      {"a dark background stays", {kUpper, 12, 4}, U' ', {kUpper, 12, 4}},
      {"no background shows", {kFull, 14, kAnyColor}, U' ', {kFull, 14, kAnyColor}},
      {"a letter on black", {U'A', 15, 0}, U'A', {U'A', 15, 0}},
      // Exact: the shape turned round with the colours swapped.
      {"a blank in a bright colour", {U' ', kAnyColor, 14}, U' ', {kFull, 14, kAnyColor}},
      {"a dark upper half on bright", {kUpper, 1, 12}, U' ', {kLower, 12, 1}},
      {"a dark lower half on bright", {kLower, 0, 9}, U' ', {kUpper, 9, 0}},
      {"a dark left half on bright", {kLeft, 6, 11}, U' ', {kRight, 11, 6}},
      {"a dark right half on bright", {kRight, 7, 15}, U' ', {kLeft, 15, 7}},
      {"a blank the program wrote", {U' ', kAnyColor, 10}, U' ', {kFull, 10, kAnyColor}},
      // Not exact: the background without its brightness.
      {"two bright colours", {kUpper, 14, 12}, U' ', {kUpper, 14, 4}},
      {"a half block the program wrote", {kUpper, 1, 12}, kUpper, {kUpper, 1, 4}},
      {"a letter on bright", {U'A', 15, 9}, U'A', {U'A', 15, 1}},
      {"a no-break space", {U'\u00A0', kAnyColor, 13}, U'\u00A0', {U'\u00A0', kAnyColor, 5}},
      {"dark grey goes black", {U'x', 7, 8}, U'x', {U'x', 7, 0}},
      // The dark background would hide the letter: the colours swap.
      {"a letter in its background's dark colour", {U'A', 3, 11}, U'A', {U'A', 11, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(withConsoleBackground(c.look, c.written), c.expected) << c.what;
}

}  // namespace
}  // namespace zan::platform::term
