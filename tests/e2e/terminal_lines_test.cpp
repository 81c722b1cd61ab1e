// A terminal that cannot place the cursor (TERM=dumb, TERM unset, or lines asked for): a whole
// calculation comes out as lines, every screen's text rows in order as zan-headless shows them, the
// answer being typed redrawn with carriage returns, and not one escape sequence.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/headless_run.h"
#include "tests/e2e/terminal_fixture.h"
#include "tests/e2e/terminal_session.h"
#include "tests/e2e/window_support.h"

namespace zan::testing {
namespace {

constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(30);

// The answers, each typed once the screen asking for it has come out; `{snap NAME}` before an
// answer names the screen it answers, for zan-headless.
struct Step {
  const char* snapshot;
  const char* typed;  // the key script's own names for Backspace and Enter
  const char* keys;
};
constexpr Step kSteps[] = {
    {"intro", "x", "x"},
    {"name", "Northlamd{Backspace}{Backspace}nd{Enter}", "Northlamd\x7f\x7fnd\r"},
    {"networth", "lots{Enter}", "lots\r"},
    {"refused", "1000000{Enter}", "1000000\r"},
    {"regions", "250{Enter}", "250\r"},
    {"soldiers", "40025{Enter}", "40025\r"},
    {"jets", "1250{Enter}", "1250\r"},
    {"bases", "300{Enter}", "300\r"},
    {"tanks", "2000{Enter}", "2000\r"},
    {"results", "W{Enter}", "W\r"},
    // The key that ends "Press Any Key" is the menu's answer too.
    {"saved", "Q{Enter}", "Q\r"},
};

// The lines as a terminal shows them: each line's carriage returns write over it from its start.
std::vector<std::string> shownLines(const std::string& output) {
  std::vector<std::string> lines;
  std::string line;
  size_t column = 0;
  for (size_t at = 0; at < output.size(); ++at) {
    const char byte = output[at];
    if (byte == '\r') {
      column = 0;
    } else if (byte == '\n') {
      lines.push_back(line);
      line.clear();
      column = 0;
    } else {
      // Only blanks and ASCII are written over (the answers and the blanks after them).
      if (column < line.size()) {
        line[column] = byte;
      } else {
        line += byte;
      }
      ++column;
    }
  }
  if (!line.empty()) lines.push_back(line);
  for (std::string& shown : lines) shown.erase(shown.find_last_not_of(' ') + 1);
  return lines;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class TerminalLinesTest : public TerminalFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  TerminalLinesTest() : TerminalFixture("zan-lines") {}
};

TEST_P(TerminalLinesTest, AWholeCalculationComesOutAsTheScreensLinesWithoutEscapes) {
  std::string script;
  for (const Step& step : kSteps) script += std::string("{snap ") + step.snapshot + "}" + step.typed;
  const HeadlessRun reference = runHeadless(script);
  ASSERT_EQ(reference.status, 0) << reference.standardError;

  const std::string way = GetParam();
  std::vector<std::string> arguments{zan_, "--terminal"};
  std::vector<std::string> set{"ASAN_OPTIONS=detect_leaks=0"};
  std::vector<std::string> unset{"DISPLAY", "WAYLAND_DISPLAY"};
  if (way == "dumb") set.emplace_back("TERM=dumb");
  if (way == "unset") unset.emplace_back("TERM");
  if (way == "asked") {
    set.emplace_back("TERM=xterm-256color");
    arguments.emplace_back("--graphics=lines");
  }
  // A terminal narrower and shorter than the screen: lines need neither.
  TerminalSession session(arguments, window::environmentWith(set, unset), directory_, 60, 20);

  size_t expectedFrom = 0;
  std::vector<std::string> before(30);
  for (const Step& step : kSteps) {
    // The rows this screen changed, in order, each once: those it kept were written already.
    const std::vector<std::string> screen = reference.snapshot(step.snapshot).rows;
    std::vector<std::string> rows;
    for (size_t row = 0; row < screen.size(); ++row) {
      if (!trimmed(screen[row]).empty() && screen[row] != before[row]) rows.push_back(trimmed(screen[row]));
    }
    before = screen;
    ASSERT_FALSE(rows.empty()) << step.snapshot;
    const bool cameOut = session.pumpUntil(
        [&] {
          const std::vector<std::string> lines = shownLines(session.output());
          size_t next = expectedFrom;
          // The answer's line, typed in place, ended where it was; its row may stay on the screen.
          const bool afterAnswer = &step != &kSteps[0] && next < lines.size();
          const std::string answered = afterAnswer ? lines[next] : std::string();
          for (const std::string& row : rows) {
            if (afterAnswer && row == answered) continue;
            while (next < lines.size() && lines[next] != row) ++next;
            if (next == lines.size()) return false;
            ++next;
          }
          return true;
        },
        kPatience);
    ASSERT_TRUE(cameOut) << step.snapshot << " did not come out as lines; so far:\n" << session.output();
    expectedFrom = shownLines(session.output()).size() - 1;
    // Key by key, as a person types: each is echoed before the next.
    for (const char key : std::string_view(step.keys)) {
      const size_t written = session.output().size();
      session.send(std::string_view(&key, 1));
      ASSERT_TRUE(
          session.pumpUntil([&] { return session.output().size() > written || session.exited(); }, kPatience))
          << "no echo of " << static_cast<int>(key) << " in " << step.snapshot;
    }
  }
  const auto status = session.waitForExit(kPatience);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << "an escape sequence:\n" << session.output();
  // Typed in place: the name as it ended, on the line of its prompt.
  const std::vector<std::string> lines = shownLines(session.output());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "? Northland"), lines.end()) << session.output();
  EXPECT_EQ(reference.file("NORTHLAN.ZAN"), readFile(directory_ + "/NORTHLAN.ZAN"));
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalLinesTest, ::testing::Values("dumb", "unset", "asked"));

}  // namespace
}  // namespace zan::testing
