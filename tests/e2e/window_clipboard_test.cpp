// The window and the desktop's selections, set and read with xclip: a paste types its text as keys
// (the screens compared with zan-headless's after the same keys typed), and a copy gives the text
// of the screen shown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/window_support.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::window {
namespace {

using std::chrono::seconds;

// Generous, so that two busy CPUs (or a sanitizer build) still get there.
constexpr auto kTimeout = seconds(60);

// The text of a snapshot's grid as a copy gives it: each row without its trailing blanks, the rows
// joined by line feeds, the empty rows at the end left out.
std::string copiedText(const std::string& grid) {
  std::vector<std::string> rows;
  std::istringstream lines(grid);
  for (std::string row; std::getline(lines, row);) {
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) text += (i == 0 ? "" : "\n") + rows[i];
  return text;
}

// Something done in the window before the screen is compared with the headless run's snapshot:
// a key by its X name, characters typed, a selection set, or a middle click. `script` is what the
// headless run types for it.
struct Action {
  enum class Kind { Key, Characters, SetClipboard, SetPrimary, MiddleClick };
  Kind kind = Kind::Key;
  std::string window;
  std::string script;
};
Action key(const std::string& xName, const std::string& script) {
  return {Action::Kind::Key, xName, script};
}
Action characters(const std::string& text) {
  return {Action::Kind::Characters, text, text};
}
Action setClipboard(const std::string& text) {
  return {Action::Kind::SetClipboard, text, {}};
}
Action setPrimary(const std::string& text) {
  return {Action::Kind::SetPrimary, text, {}};
}
// A middle click in the window, and the keys the pasted selection types.
Action middleClick(const std::string& script) {
  return {Action::Kind::MiddleClick, {}, script};
}

// The actions before a snapshot, and the snapshot's name.
struct Stage {
  std::string snapshot;
  std::vector<Action> actions;
};

class WindowClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = windowProgram();
    if (window_.empty()) GTEST_SKIP() << "zan, the window program, is not built";
    const std::string missing = missingPrograms({"Xvfb", "xdotool", "import", "xclip"});
    if (!missing.empty())
      GTEST_SKIP() << "the clipboard test needs Xvfb, xdotool, import and xclip; missing: " << missing;
    const char* headless = std::getenv("ZAN_HEADLESS");
    ASSERT_NE(headless, nullptr) << "ZAN_HEADLESS names zan-headless";
    headless_ = headless;
    xdotool_ = *findProgram("xdotool");
    import_ = *findProgram("import");
    xclip_ = *findProgram("xclip");
    directory_ = scratch_.path();
    ASSERT_FALSE(directory_.empty()) << "no scratch directory";
    server_ = std::make_unique<VirtualDisplay>(*findProgram("Xvfb"), 800, 600);
    display_ = server_->display();
    ASSERT_FALSE(display_.empty()) << "no X server could be started on :40 to :79";
  }

  std::vector<std::string> xEnvironment() const { return xClientEnvironment(display_); }

  // The headless run of every stage's keys, a snapshot after each, in directory_/headless.
  void runHeadless(const std::vector<Stage>& stages) {
    std::string script;
    for (const Stage& stage : stages) {
      for (const Action& action : stage.actions) script += action.script;
      script += "{snap " + stage.snapshot + "}";
    }
    writeFile(directory_ + "/keys", script);
    ASSERT_EQ(mkdir((directory_ + "/headless").c_str(), 0755), 0);
    ChildProcess run({headless_, "--keys", directory_ + "/keys", "--out", directory_ + "/headless"},
                     environmentWith({}), {}, directory_ + "/headless.err");
    // The script ends while the program waits for a key.
    ASSERT_EQ(run.waitFor(kTimeout), std::optional<int>(3)) << readFile(directory_ + "/headless.err");
  }

  // Starts zan with the renderer it chooses and gives its window the keyboard focus.
  void startZan() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string();
    // The GL driver's leftovers cannot be told from leaks of ours; the other window tests look.
    zan_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{window_},
        environmentWith({"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                         "ASAN_OPTIONS=" + asanOptions + "detect_leaks=0"},
                        {"WAYLAND_DISPLAY"}),
        directory_ + "/zan.out", directory_ + "/zan.err", -1, directory_);
    ASSERT_GT(zan_->pid(), 0) << "cannot start " << window_;
    windowId_ = findWindow(xdotool_, display_, kTimeout, [this] { return !zan_->status(); });
    ASSERT_FALSE(windowId_.empty()) << "no window appeared; zan said: " << readFile(directory_ + "/zan.err");
    ASSERT_TRUE(focusWindow(xdotool_, display_, windowId_, seconds(20))) << "the window took no focus";
  }

  // Makes xclip own `selection` with `text`, and waits until another client reads it back.
  ::testing::AssertionResult setSelection(const std::string& selection, const std::string& text) {
    const std::string file = directory_ + "/" + selection + std::to_string(selectionOwners_.size());
    writeFile(file, text);
    // In the foreground, so that it is ended with the test.
    selectionOwners_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{xclip_, "-selection", selection, "-quiet", file}, xEnvironment()));
    if (selectionOwners_.back()->pid() <= 0) return ::testing::AssertionFailure() << "cannot start xclip";
    return selectionSoon(selection, text);
  }

  // Reads `selection` until it holds `text`, or the time is up.
  ::testing::AssertionResult selectionSoon(const std::string& selection, const std::string& text) {
    const auto deadline = Clock::now() + kTimeout;
    std::string last;
    while (Clock::now() < deadline) {
      const Captured read = runCapturing({xclip_, "-o", "-selection", selection}, xEnvironment());
      if (read.status == 0 && read.output == text) return ::testing::AssertionSuccess();
      if (read.status == 0) last = read.output;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionFailure()
           << "the " << selection << " selection holds \"" << last << "\", not \"" << text << "\"";
  }

  ::testing::AssertionResult act(const Action& action) {
    switch (action.kind) {
      case Action::Kind::SetClipboard:
        return setSelection("clipboard", action.window);
      case Action::Kind::SetPrimary:
        return setSelection("primary", action.window);
      default:
        break;
    }
    std::vector<std::string> command = {xdotool_, "key", "--clearmodifiers", action.window};
    if (action.kind == Action::Kind::Characters) {
      command = {xdotool_, "type", "--delay", "15", "--", action.window};
    } else if (action.kind == Action::Kind::MiddleClick) {
      command = {xdotool_, "mousemove", "--window", windowId_, "320", "240", "click", "2"};
    }
    if (runCapturing(command, xEnvironment()).status != 0)
      return ::testing::AssertionFailure() << "xdotool failed on \"" << action.window << "\"";
    return ::testing::AssertionSuccess();
  }

  std::optional<RgbImage> screenshot() {
    const Captured shot = runCapturing({import_, "-window", windowId_, "png:-"}, xEnvironment());
    if (shot.status != 0) return std::nullopt;
    return decodePng(shot.output);
  }

  // Runs the stages headless, then in the window, each screen compared with its snapshot.
  void playStages(const std::vector<Stage>& stages) {
    ASSERT_NO_FATAL_FAILURE(runHeadless(stages));
    ASSERT_NO_FATAL_FAILURE(startZan());
    for (const Stage& stage : stages) {
      for (const Action& action : stage.actions)
        ASSERT_TRUE(act(action)) << "on the way to " << stage.snapshot;
      const auto expected = readPng(directory_ + "/headless/" + stage.snapshot + ".png");
      ASSERT_TRUE(expected.has_value()) << "the headless run has no snapshot " << stage.snapshot;
      ASSERT_TRUE(window::showsSoon(
          *expected, 1, stage.snapshot, Clock::now() + kTimeout, [this] { return screenshot(); },
          [this] { return zan_->status(); }, directory_,
          [this] { return "; it said: " + readFile(directory_ + "/zan.err"); }));
    }
  }

  // Ends zan as a closed window does, and expects it to end well.
  void endZan() {
    zan_->signal(SIGTERM);
    EXPECT_EQ(zan_->waitFor(kTimeout), std::optional<int>(0)) << readFile(directory_ + "/zan.err");
  }

  std::string window_;
  std::string headless_;
  std::string xdotool_;
  std::string import_;
  std::string xclip_;
  ScratchDirectory scratch_{"zan-clipboard"};
  std::string directory_;
  std::unique_ptr<VirtualDisplay> server_;
  std::string display_;
  std::unique_ptr<ChildProcess> zan_;
  std::string windowId_;
  // Last, so that the selections' owners go before their X server does.
  std::vector<std::unique_ptr<ChildProcess>> selectionOwners_;
};

TEST_F(WindowClipboardTest, SixLinesPastedWithShiftInsertFillTheAnswersAndACopyGivesTheResultsText) {
  // Every kind of line end, and one ending the last line too.
  const std::vector<Stage> stages = {
      {"name", {characters("x")}},
      {"results",
       {characters("Northland"), key("Return", "{Enter}"),
        setClipboard("5000000\r\n40\n100000\r2000\r\n300\n5000\n"),
        key("shift+Insert", "5000000{Enter}40{Enter}100000{Enter}2000{Enter}300{Enter}5000{Enter}")}},
  };
  playStages(stages);
  if (HasFatalFailure()) return;

  const std::string expected = copiedText(readFile(directory_ + "/headless/results.txt"));
  ASSERT_NE(expected.find("Northland"), std::string::npos) << expected;
  ASSERT_NE(expected.find("Networth -  5,000,000"), std::string::npos) << expected;
  ASSERT_TRUE(act(key("ctrl+shift+c", "")));
  EXPECT_TRUE(selectionSoon("clipboard", expected));
  endZan();
}

TEST_F(WindowClipboardTest, AMiddleClickPastesThePrimarySelectionAndCtrlShiftVTheClipboard) {
  // Characters the screen has not are dropped; plain Ctrl+V and Insert keep their meanings: the
  // control character's picture, and insert mode, in which the clipboard's text is typed.
  const std::vector<Stage> stages = {
      {"name", {characters("x")}},
      {"primary",
       {setPrimary("N\xC3\xB6rth\xE2\x82\xAC"
                   "land"),
        middleClick("N\xC3\xB6rthland")}},
      {"edited",
       {key("ctrl+v", "{Ctrl+V}"), key("Home", "{Home}"), key("Insert", "{Ins}"),
        setClipboard("\xC2\xBD\xF0\x9F\x98\x80x"), key("ctrl+shift+v", "\xC2\xBDx")}},
  };
  playStages(stages);
  if (HasFatalFailure()) return;
  endZan();
}

}  // namespace
}  // namespace zan::testing::window
