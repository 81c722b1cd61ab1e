// `zan --terminal` where TERM names the Linux console, on a pseudo-terminal read as that console
// reads: only characters its font has (code page 437's), only the SGR it shows as meant, its own
// cursor types, and the intro and the name question as the headless run shows them.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "tests/e2e/headless_run.h"
#include "tests/e2e/terminal_screen_match.h"
#include "tests/e2e/terminal_session.h"
#include "tests/e2e/window_support.h"

namespace zan::testing {
namespace {

using std::chrono::seconds;
constexpr std::chrono::milliseconds kScreenTimeout = seconds(30);

// What the program wrote, taken apart: the characters it printed and each control sequence.
struct Written {
  std::vector<char32_t> characters;
  std::vector<std::string> controlSequences;  // CSI's bytes after ESC [, final byte included
  bool malformed = false;
};

Written takeApart(std::string_view bytes) {
  Written written;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] != '\x1b') {
      if (static_cast<uint8_t>(bytes[at]) < 0x20) {
        ++at;  // BEL, BS, CR, LF: controls, not characters
        continue;
      }
      const auto character = platform::decodeUtf8(bytes, at);
      if (!character) written.malformed = true;
      if (character) written.characters.push_back(*character);
      continue;
    }
    if (at + 1 >= bytes.size()) break;
    const char kind = bytes[at + 1];
    if (kind == '[') {
      size_t end = at + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      written.controlSequences.emplace_back(bytes.substr(at + 2, end + 1 - (at + 2)));
      at = end + 1;
    } else if (kind == '_' || kind == 'P' || kind == '^' || kind == ']') {
      // A control string: to the string terminator (or BEL, which also ends an OSC).
      size_t end = at + 2;
      while (end < bytes.size() && bytes[end] != '\a' &&
             !(bytes[end] == '\x1b' && end + 1 < bytes.size() && bytes[end + 1] == '\\')) {
        ++end;
      }
      at = end + (end < bytes.size() && bytes[end] == '\a' ? 1 : 2);
    } else {
      at += 2;
    }
  }
  return written;
}

// The SGR parameters the console shows as they are meant: it takes 90–97 as bold, 100–107 as the
// dark backgrounds, blinks (or brightens) for 5 and rounds 38 and 48.
::testing::AssertionResult onlyWhatTheConsoleShows(const Written& written) {
  for (const std::string& sequence : written.controlSequences) {
    if (sequence.back() != 'm' || sequence.front() == '?' || sequence.front() == '>') continue;
    size_t at = 0;
    const std::string parameters = sequence.substr(0, sequence.size() - 1);
    while (at <= parameters.size()) {
      const size_t end = std::min(parameters.find(';', at), parameters.size());
      const int p = end > at ? std::stoi(parameters.substr(at, end - at)) : 0;
      const bool shown = p == 0 || p == 1 || p == 22 || (p >= 30 && p <= 37) || (p >= 40 && p <= 47);
      if (!shown) return ::testing::AssertionFailure() << "SGR " << p << " in ESC[" << sequence;
      at = end + 1;
    }
  }
  for (const std::string& sequence : written.controlSequences) {
    if (sequence.size() >= 2 && sequence.substr(sequence.size() - 2) == " q")
      return ::testing::AssertionFailure() << "DECSCUSR ESC[" << sequence << ", which the console ignores";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult onlyCodePage437(const Written& written) {
  const std::set<char32_t> font(platform::kCp437ToUnicode.begin(), platform::kCp437ToUnicode.end());
  if (written.malformed) return ::testing::AssertionFailure() << "malformed UTF-8";
  for (const char32_t c : written.characters) {
    if (font.count(c) == 0) {
      char codePoint[16];
      std::snprintf(codePoint, sizeof codePoint, "U+%04X", static_cast<unsigned>(c));
      return ::testing::AssertionFailure() << codePoint << ", which the console's font does not have";
    }
  }
  return ::testing::AssertionSuccess();
}

bool contains(const Written& written, std::string_view sequence) {
  for (const std::string& s : written.controlSequences) {
    if (s == sequence) return true;
  }
  return false;
}

TEST(TerminalConsoleTest, TheIntroAndANameQuestionInWhatTheConsoleShows) {
  const std::string zan = window::windowProgram();
  if (zan.empty()) GTEST_SKIP() << "zan is not built";
  const HeadlessRun reference = runHeadless("{snap intro}z{snap name}");
  const Snapshot intro = reference.snapshot("intro");
  const Snapshot name = reference.snapshot("name");

  // COLORTERM, where a terminal program on the console passes it on, changes nothing.
  const struct {
    std::string term;
    std::vector<std::string> extra;
  } consoles[] = {{"linux", {}}, {"linux-16color", {"COLORTERM=truecolor"}}};
  for (const auto& console : consoles) {
    SCOPED_TRACE("TERM=" + console.term);
    std::vector<std::string> environment = {"TERM=" + console.term, "ASAN_OPTIONS=detect_leaks=0"};
    environment.insert(environment.end(), console.extra.begin(), console.extra.end());
    TerminalSession session({zan, "--terminal"},
                            window::environmentWith(environment, {"DISPLAY", "WAYLAND_DISPLAY", "COLORTERM"}),
                            reference.directory, 80, 30);
    session.readAsLinuxConsole();
    ASSERT_GT(session.pid(), 0);
    ASSERT_TRUE(session.pumpUntil([&] { return static_cast<bool>(matches(session, intro)); }, kScreenTimeout))
        << "the intro: " << matches(session, intro).message();
    const Written atIntro = takeApart(session.output());
    EXPECT_TRUE(onlyCodePage437(atIntro));
    EXPECT_TRUE(onlyWhatTheConsoleShows(atIntro));
    bool anyBlock = false;
    for (const char32_t c : atIntro.characters) anyBlock = anyBlock || isBlockShape(c);
    EXPECT_TRUE(anyBlock) << "the backdrop's lines show as half blocks";

    // Line entry's cursor: the console's block.
    session.send("z");
    ASSERT_TRUE(session.pumpUntil([&] { return static_cast<bool>(matches(session, name)); }, kScreenTimeout))
        << "the name question: " << matches(session, name).message();
    ASSERT_TRUE(
        session.pumpUntil([&] { return contains(takeApart(session.output()), "?6c"); }, kScreenTimeout))
        << "no block cursor";
    const Written atName = takeApart(session.output());
    EXPECT_TRUE(onlyCodePage437(atName));
    EXPECT_TRUE(onlyWhatTheConsoleShows(atName));

    // Its default cursor type is given back on the way out.
    kill(session.pid(), SIGTERM);
    ASSERT_TRUE(session.waitForExit(kScreenTimeout).has_value());
    const std::string& output = session.output();
    const size_t entered = output.rfind("\x1b[?1049h");
    const size_t reset = output.rfind("\x1b[?0c");
    ASSERT_NE(entered, std::string::npos);
    EXPECT_TRUE(reset != std::string::npos && reset > entered) << "the cursor type was not given back";
  }
}

}  // namespace
}  // namespace zan::testing
