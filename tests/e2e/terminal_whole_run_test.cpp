// A whole session of `zan --terminal` on a pseudo-terminal read by a terminal emulator library: the
// Northland example with one answer refused, saved, printed, a visit to the interpreter, a second
// entry and the end, every screen's text and colours against the headless run of the same keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "tests/e2e/headless_run.h"
#include "tests/e2e/terminal_screen_match.h"
#include "tests/e2e/terminal_session.h"
#include "tests/e2e/window_support.h"
#include "tests/support/northland.h"
#include "tests/support/scratch_files.h"

namespace zan::testing {
namespace {

using std::chrono::seconds;
// The limit for each wait, not a pause: a screen that matches sooner lets the run go on at once.
constexpr std::chrono::milliseconds kScreenTimeout = seconds(30);

// Keys as the terminal sends them and as a key script writes them.
struct Keys {
  // The two forms must mean the same key, or the runs drift apart: Enter is "\r" here and
  // "{Enter}" in the script.
  std::string terminal;
  std::string script;
};
Keys typed(const std::string& characters) {
  return {characters, characters};
}
Keys enterKey() {
  return {"\r", "{Enter}"};
}

// One step of the session: the keys to type and the screen they must lead to. The same list is
// turned into the headless script and then played on the terminal, so a step added here reaches
// both runs.
struct Screen {
  // Names the snapshot both in the script's `{snap ...}` and when it is read back, so it must be
  // unique in the list; the entry number at the end of a name keeps the two entries apart.
  std::string snapshot;
  std::string what;
  std::vector<Keys> keys;
  // Before the keys: a text that must show first (row, column from 1), typed only in the terminal.
  std::string awaitText;
  // Sent only where `awaitText` is given, and left out of the headless script.
  std::string terminalOnly;
};

Screen answer(const std::string& value, const std::string& snapshot, const std::string& what) {
  return {snapshot, what, {typed(value), enterKey()}, {}, {}};
}

// Expects six values, with the net worth question already on the screen. Each answer brings up the
// next question, so names run one step ahead of values: with tag "1", "1000000" leads to
// "regions1", "250" to "soldiers1", and the sixth, "2000", to "results1".
std::vector<Screen> figures(const std::string& tag, const std::vector<std::string>& values) {
  const std::vector<std::string> next = {"regions", "soldiers", "jets", "bases", "tanks"};
  std::vector<Screen> screens;
  for (size_t i = 0; i < next.size(); ++i)
    screens.push_back(answer(values[i], next[i] + tag, "the " + next[i] + " question of entry " + tag));
  screens.push_back(answer(values.back(), "results" + tag, "the results of entry " + tag));
  return screens;
}

class TerminalWholeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zan_ = window::windowProgram();
    if (zan_.empty()) GTEST_SKIP() << "zan is not built";
    const char* headless = std::getenv("ZAN_HEADLESS");
    ASSERT_NE(headless, nullptr) << "ZAN_HEADLESS names zan-headless";
    headless_ = headless;
    directory_ = scratch_.path();
    ASSERT_FALSE(directory_.empty()) << "no scratch directory";
    // Each run works in a directory of its own, so that both can save NORTHLAN.ZAN and the two
    // files can be compared.
    for (const char* sub : {"/terminal", "/headless", "/snapshots"})
      ASSERT_EQ(mkdir((directory_ + sub).c_str(), 0755), 0);
  }

  // Both runs share the interpreter, but `run` keeps their printer and line files apart:
  // "terminal" gives "terminal-printer" and "terminal-line".
  std::vector<std::string> settings(const std::string& run) const {
    return {"COMSPEC=" + directory_ + "/interpreter", "ZAN_PRINTER=" + directory_ + "/" + run + "-printer",
            "ZAN_TEST_LINE=" + directory_ + "/" + run + "-line"};
  }

  std::string zan_;
  std::string headless_;
  ScratchDirectory scratch_{"zan-terminal-run"};
  std::string directory_;
};

TEST_F(TerminalWholeRunTest, ACalculationSavedPrintedShelledAndRedoneShowsWhatTheHeadlessRunShows) {
  const std::string interpreter = directory_ + "/interpreter";
  std::ofstream(interpreter) << "#!/bin/sh\n"
                                "printf 'Interpreter here\\r\\n'\n"
                                "IFS= read -r line\n"
                                "printf '%s\\n' \"$line\" > \"$ZAN_TEST_LINE\"\n"
                                "printf 'Leaving\\r\\n'\n";
  ASSERT_EQ(chmod(interpreter.c_str(), 0755), 0);

  // The intro needs no keys, "z" leaves it, and "abc" is refused, so the net worth question is
  // still open when the figures that follow begin with the valid "1000000".
  std::vector<Screen> screens = {
      {"intro", "the intro screen", {}, {}, {}},
      {"name1", "the name question of entry 1", {typed("z")}, {}, {}},
      answer("Northland", "networth1", "the net worth question of entry 1"),
      answer("abc", "refused1", "the net worth \"abc\" refused"),
  };
  for (const Screen& s : figures("1", {"1000000", "250", "40025", "1250", "300", "2000"}))
    screens.push_back(s);
  // The order matters: "x" ends the wait of the save confirmation and also stays typed at the
  // menu, so the following Enter submits it and gets it refused before "P" is tried.
  const std::vector<Screen> menu = {
      {"saved", "the save confirmation", {typed("W"), enterKey()}, {}, {}},
      {"menu-x", "the menu with the key that ended the wait", {typed("x")}, {}, {}},
      {"menu-refused", "the menu after \"x\" is refused", {enterKey()}, {}, {}},
      {"printed", "the menu after printing", {typed("P"), enterKey()}, {}, {}},
      {"after-shell",
       "the results after the interpreter",
       {typed("D"), enterKey()},
       "Interpreter here",
       "exit\r"},
      {"name2", "the name question of entry 2", {typed("N"), enterKey()}, {}, {}},
      answer("Southland", "networth2", "the net worth question of entry 2"),
  };
  screens.insert(screens.end(), menu.begin(), menu.end());
  for (const Screen& s : figures("2", {"2000000", "500", "60000", "3000", "400", "2500"}))
    screens.push_back(s);

  std::string script;
  for (const Screen& screen : screens) {
    // Every step adds its keys and then its snapshot, so the script begins "{snap intro}z{snap
    // name1}Northland{Enter}{snap networth1}".
    for (const Keys& keys : screen.keys) script += keys.script;
    script += "{snap " + screen.snapshot + "}";
  }
  script += "Q{Enter}";
  std::ofstream(directory_ + "/keys") << script;
  const std::string snapshots = directory_ + "/snapshots";
  window::ChildProcess headlessRun({headless_, "--keys", directory_ + "/keys", "--out", snapshots},
                                   window::environmentWith(settings("headless")),
                                   directory_ + "/headless.out", directory_ + "/headless.err", -1,
                                   directory_ + "/headless");
  // The headless run has to be finished before the terminal run starts, because its snapshots are
  // what each screen is compared with.
  ASSERT_EQ(headlessRun.waitFor(seconds(60)), std::optional<int>(0))
      << readFile(directory_ + "/headless.err");
  HeadlessRun reference;
  reference.directory = snapshots;

  std::vector<std::string> environment = settings("terminal");
  environment.insert(environment.end(),
                     {"TERM=xterm-256color", "COLORTERM=truecolor", "ASAN_OPTIONS=detect_leaks=0"});
  // The terminal has exactly the size of the text screen, since `matches` goes through every one
  // of those rows and columns.
  TerminalSession zan({zan_, "--terminal"},
                      window::environmentWith(environment, {"DISPLAY", "WAYLAND_DISPLAY"}),
                      directory_ + "/terminal", platform::kTextColumns, platform::kTextRows);
  ASSERT_GT(zan.pid(), 0);
  for (const Screen& screen : screens) {
    // Typed only after the previous screen has matched, so no key runs ahead of the screen it
    // belongs to.
    for (const Keys& keys : screen.keys) zan.send(keys.terminal);
    if (!screen.awaitText.empty()) {
      // Row 27 from 0 is row 28 on the screen, and 16 is the length of "Interpreter here"; another
      // greeting needs another length.
      ASSERT_TRUE(zan.pumpUntil([&] { return zan.text(27, 0, 16) == screen.awaitText; }, kScreenTimeout))
          << "the interpreter did not greet on row 28 on the way to " << screen.what << ": \""
          << zan.text(27, 0, 80) << "\"";
      zan.send(screen.terminalOnly);
    }
    const Snapshot expected = reference.snapshot(screen.snapshot);
    // The comparison is repeated while output comes in, because a screen may arrive in several
    // pieces. On failure it is run once more for the first difference.
    ASSERT_TRUE(zan.pumpUntil([&] { return static_cast<bool>(matches(zan, expected)); }, kScreenTimeout))
        << screen.what << ": " << matches(zan, expected).message();
  }
  zan.send("Q\r");
  const auto status = zan.waitForExit(kScreenTimeout);
  ASSERT_TRUE(status.has_value()) << "zan did not end after \"Q\"";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

  // The list must hold this one name, so any other file left in the working directory fails the
  // test.
  EXPECT_EQ(entries(directory_ + "/terminal"), std::vector<std::string>{"NORTHLAN.ZAN"});
  EXPECT_EQ(readFile(directory_ + "/terminal/NORTHLAN.ZAN"), readFile(directory_ + "/headless/NORTHLAN.ZAN"));
  // "W" was typed in the first entry only, so the file must still hold the Northland report after
  // the second entry.
  EXPECT_EQ(readFile(directory_ + "/terminal/NORTHLAN.ZAN"), northlandReport());
  EXPECT_EQ(readFile(directory_ + "/terminal-printer"), readFile(directory_ + "/headless-printer"));
  // Two empty files would also be equal, so the comparison above needs this to show that something
  // was printed.
  EXPECT_FALSE(readFile(directory_ + "/terminal-printer").empty());
  // The "\r" typed at the interpreter arrives as a line end because the terminal is in line mode
  // while the interpreter runs, so the stored line is "exit" without a carriage return.
  EXPECT_EQ(readFile(directory_ + "/terminal-line"), "exit\n");
}

}  // namespace
}  // namespace zan::testing
