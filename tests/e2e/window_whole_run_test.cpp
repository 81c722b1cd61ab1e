// A whole session in the real window, typed with real X key events: the Northland example with one
// answer refused, saved, printed, a visit to the command interpreter, a second entry and the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/glyphs.h"
#include "tests/e2e/headless_run.h"
#include "tests/e2e/window_support.h"
#include "tests/support/northland.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::window {
namespace {

using std::chrono::seconds;

// Generous, so that a loaded machine (or a sanitizer build) still gets there.
constexpr auto kScreenTimeout = seconds(60);

// Something done in the window before the next screen is compared: characters typed, one key by
// its X name, a wait until a file exists, or a wait until the window shows a text in light grey at
// row/column. `script` is the same keys in a key script; empty for what only the window gets.
struct Action {
  enum class Kind { Characters, Key, AwaitFile, AwaitText };
  Kind kind = Kind::Characters;
  std::string window;
  std::string script;
  int row = 0;
  int column = 0;
};
Action text(const std::string& characters) {
  return {Action::Kind::Characters, characters, characters};
}
Action enter() {
  return {Action::Kind::Key, "Return", "{Enter}"};
}
Action windowText(const std::string& characters) {
  return {Action::Kind::Characters, characters, {}};
}
Action windowKey(const std::string& xName) {
  return {Action::Kind::Key, xName, {}};
}
Action awaitFile(const std::string& path) {
  return {Action::Kind::AwaitFile, path, {}};
}
Action awaitText(int row, int column, const std::string& characters) {
  return {Action::Kind::AwaitText, characters, {}, row, column};
}

// Light grey, colour 7 (42 of 63 in each component), as the window shows it.
constexpr uint32_t kLightGrey = 0xAAAAAA;

std::string hex(uint32_t color) {
  std::ostringstream text;
  text << "0x" << std::hex << color;
  return text.str();
}

// Whether the cells row/column.. of `shot` show `text` (ASCII), each glyph in `ink` on black.
::testing::AssertionResult cellsShow(const RgbImage& shot, int row, int column, const std::string& text,
                                     uint32_t ink) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = platform::kGlyphs[static_cast<uint8_t>(text[i])];
    const int left = (column - 1 + static_cast<int>(i)) * 8;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint32_t want = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0 ? ink : 0;
        const uint32_t got = shot.pixel(left + x, (row - 1) * 16 + y);
        if (got != want) {
          return ::testing::AssertionFailure()
                 << "row " << row << " column " << column + static_cast<int>(i) << " has " << hex(got)
                 << " at (" << x << ", " << y << ") instead of " << hex(want);
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A screen of the session: the headless snapshot it must match, and what leads to it.
struct Screen {
  std::string snapshot;
  std::string what;
  std::vector<Action> actions;
};

// One answer typed and ended with Enter, and the screen it leads to.
Screen answer(const std::string& value, const std::string& snapshot, const std::string& what) {
  return {snapshot, what, {text(value), enter()}};
}

// The six figures of an entry after the name, each answer leading to the next question; `tag`
// keeps the snapshot names of two entries apart.
std::vector<Screen> figures(const std::string& tag, const std::vector<std::string>& values) {
  const std::vector<std::pair<std::string, std::string>> next = {{"regions", "regions"},
                                                                 {"soldiers", "soldiers"},
                                                                 {"jets", "jets"},
                                                                 {"bases", "missile bases"},
                                                                 {"tanks", "tanks"}};
  std::vector<Screen> screens;
  for (size_t i = 0; i < next.size(); ++i) {
    screens.push_back(
        answer(values[i], next[i].first + tag, "the " + next[i].second + " question of entry " + tag));
  }
  screens.push_back(answer(values.back(), "results" + tag, "the results of entry " + tag));
  return screens;
}

class WindowWholeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing;
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!findProgram(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
    }
    if (!missing.empty()) {
      GTEST_SKIP() << "the whole run in the real window needs Xvfb, xdotool and ImageMagick's import; "
                      "missing: "
                   << missing;
    }
    window_ = windowProgram();
    if (window_.empty()) GTEST_SKIP() << "zan, the window program, is not built";
    const char* headless = std::getenv("ZAN_HEADLESS");
    ASSERT_NE(headless, nullptr) << "ZAN_HEADLESS names zan-headless";
    headless_ = headless;
    xdotool_ = *findProgram("xdotool");
    import_ = *findProgram("import");
    directory_ = scratch_.path();
    ASSERT_FALSE(directory_.empty()) << "no scratch directory";
    for (const char* sub : {"/window", "/headless", "/snapshots"})
      ASSERT_EQ(mkdir((directory_ + sub).c_str(), 0755), 0);
  }

  std::vector<std::string> xEnvironment() const { return window::xClientEnvironment(display_); }

  // The id of zan's window, once it is mapped.
  std::string findWindow(ChildProcess& zan) {
    return window::findWindow(xdotool_, display_, seconds(60), [&zan] { return !zan.status(); });
  }

  ::testing::AssertionResult focus(const std::string& window) {
    if (window::focusWindow(xdotool_, display_, window, seconds(20))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window did not take the keyboard focus";
  }

  // Real key events through the XTEST extension to the focused window, or the wait for a file.
  ::testing::AssertionResult act(ChildProcess& zan, const Action& action) {
    if (action.kind == Action::Kind::AwaitFile) {
      const auto deadline = Clock::now() + kScreenTimeout;
      while (access(action.window.c_str(), F_OK) != 0) {
        if (zan.status())
          return ::testing::AssertionFailure() << "zan ended before " << action.window << " appeared";
        if (Clock::now() > deadline)
          return ::testing::AssertionFailure() << action.window << " did not appear";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return ::testing::AssertionSuccess();
    }
    if (action.kind == Action::Kind::AwaitText) {
      const auto deadline = Clock::now() + kScreenTimeout;
      ::testing::AssertionResult shown = ::testing::AssertionFailure() << "no screenshot could be taken";
      while (Clock::now() < deadline) {
        if (zan.status())
          return ::testing::AssertionFailure() << "zan ended before showing " << action.window;
        if (auto shot = screenshot()) {
          if (shot->width < 640 || shot->height < 480)
            return ::testing::AssertionFailure() << "the window is too small";
          shown = cellsShow(*shot, action.row, action.column, action.window, kLightGrey);
          if (shown) return shown;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return ::testing::AssertionFailure()
             << "the window does not show \"" << action.window << "\": " << shown.message();
    }
    const std::vector<std::string> command =
        action.kind == Action::Kind::Key
            ? std::vector<std::string>{xdotool_, "key", "--clearmodifiers", action.window}
            : std::vector<std::string>{xdotool_, "type", "--delay", "15", "--", action.window};
    if (runCapturing(command, xEnvironment()).status != 0)
      return ::testing::AssertionFailure() << "xdotool could not type " << action.window;
    return ::testing::AssertionSuccess();
  }

  std::optional<RgbImage> screenshot() {
    const Captured shot = runCapturing({import_, "-window", windowId_, "png:-"}, xEnvironment());
    if (shot.status != 0) return std::nullopt;
    return decodePng(shot.output);
  }

  // Takes screenshots until the window shows `expected` pixel for pixel, zan ends, or the time is up;
  // on failure both pictures are left in the test's directory.
  ::testing::AssertionResult showsSoon(ChildProcess& zan, const RgbImage& expected, const std::string& what) {
    return window::showsSoon(
        expected, 1, what, Clock::now() + kScreenTimeout, [this] { return screenshot(); },
        [&zan] { return zan.status(); }, directory_,
        [this] { return "; it said: " + readFile(directory_ + "/zan.err"); });
  }

  // Settings both runs get; `run` keeps their files apart.
  std::vector<std::string> sessionSettings(const std::string& run) const {
    return {"COMSPEC=" + directory_ + "/interpreter", "ZAN_PRINTER=" + directory_ + "/" + run + "-printer",
            "ZAN_TEST_READY=" + directory_ + "/" + run + "-ready",
            "ZAN_TEST_LINE=" + directory_ + "/" + run + "-line"};
  }

  std::string headless_;
  std::string window_;
  std::string xdotool_;
  std::string import_;
  ScratchDirectory scratch_{"zan-whole-run"};
  std::string directory_;
  std::string display_;
  std::string windowId_;
};

TEST_F(WindowWholeRunTest, ACalculationSavedPrintedShelledAndRedoneEndsAsTheHeadlessRunDoes) {
  VirtualDisplay server(*findProgram("Xvfb"), 800, 600);
  ASSERT_FALSE(server.display().empty()) << "no X server could be started on :40 to :79";
  display_ = server.display();

  // An interpreter that says it is there, waits for one line and keeps it, then leaves. In the
  // headless run its input is empty, so it leaves at once.
  const std::string interpreter = directory_ + "/interpreter";
  std::ofstream(interpreter) << "#!/bin/sh\n"
                                "printf 'Interpreter here\\r\\n'\n"
                                ": > \"$ZAN_TEST_READY\"\n"
                                "IFS= read -r line\n"
                                "printf '%s\\n' \"$line\" > \"$ZAN_TEST_LINE\"\n"
                                "printf 'Leaving\\r\\n'\n";
  ASSERT_EQ(chmod(interpreter.c_str(), 0755), 0);

  std::vector<Screen> screens = {
      {"intro", "the intro screen", {}},
      {"name1", "the name question of entry 1", {text("z")}},
      answer("Northland", "networth1", "the net worth question of entry 1"),
      answer("abc", "refused1", "the net worth \"abc\" refused"),
  };
  for (const Screen& s : figures("1", {"1000000", "250", "40025", "1250", "300", "2000"}))
    screens.push_back(s);
  // The confirmation's wait ends only at a key pressed after it began, hence the poll before "x".
  // The interpreter starts on the row below the menu answer, row 29, so its first line end scrolls
  // its greeting up onto row 28.
  const std::vector<Screen> menu = {
      {"saved", "the save confirmation", {text("W"), enter()}},
      {"menu-x", "the menu with the key that ended the wait", {text("x")}},
      {"menu-refused", "the menu after \"x\" is refused", {enter()}},
      {"printed", "the menu after printing", {text("P"), enter()}},
      {"after-shell",
       "the results after the interpreter",
       {text("D"), enter(), awaitFile(directory_ + "/window-ready"), awaitText(28, 1, "Interpreter here"),
        windowText("exit"), windowKey("Return")}},
      {"name2", "the name question of entry 2", {text("N"), enter()}},
      answer("Southland", "networth2", "the net worth question of entry 2"),
  };
  screens.insert(screens.end(), menu.begin(), menu.end());
  for (const Screen& s : figures("2", {"2000000", "500", "60000", "3000", "400", "2500"}))
    screens.push_back(s);
  const std::vector<Action> quit = {text("Q"), enter()};

  // The same keys through zan-headless, with a snapshot wherever the window is compared.
  std::string script;
  for (const Screen& screen : screens) {
    for (const Action& action : screen.actions) script += action.script;
    script += "{snap " + screen.snapshot + "}";
  }
  for (const Action& action : quit) script += action.script;
  std::ofstream(directory_ + "/keys") << script;
  const std::string snapshots = directory_ + "/snapshots";
  ChildProcess headlessRun({headless_, "--keys", directory_ + "/keys", "--out", snapshots},
                           environmentWith(sessionSettings("headless")), directory_ + "/headless.out",
                           directory_ + "/headless.err", -1, directory_ + "/headless");
  ASSERT_EQ(headlessRun.waitFor(seconds(60)), std::optional<int>(0))
      << readFile(directory_ + "/headless.err");

  // The pictures the window is held to show what they should.
  HeadlessRun reference;
  reference.directory = snapshots;
  const Snapshot results = reference.snapshot("results1");
  EXPECT_TRUE(showsText(results, 1, 36, "Northland", 15));
  for (size_t line = 0; line < northlandFigureLines().size(); ++line) {
    EXPECT_TRUE(showsText(results, static_cast<int>(line) + 2, 1, northlandFigureLines()[line], 15));
  }
  EXPECT_TRUE(showsText(reference.snapshot("refused1"), 18, 1, "Redo from start", 15));
  EXPECT_TRUE(showsText(reference.snapshot("saved"), 15, 27, "File Saved as - Northlan.ZAN", 15));
  EXPECT_TRUE(showsText(reference.snapshot("saved"), 16, 27, " Press Any Key When Ready ", 15));
  EXPECT_TRUE(showsText(reference.snapshot("menu-x"), 28, 1, "? x", 15));
  EXPECT_EQ(reference.snapshot("printed").text(28, 1, 3), "?  ");
  EXPECT_TRUE(isBlack(reference.snapshot("printed"), 1, 1, 80));
  EXPECT_EQ(reference.snapshot("after-shell").rows, results.rows);
  EXPECT_TRUE(showsText(reference.snapshot("results2"), 1, 36, "Southland", 15));
  EXPECT_TRUE(showsText(reference.snapshot("results2"), 2, 1, "Networth -  2,000,000", 15));

  // The software renderer, so that leaks are looked for in a sanitizer build; SDL cannot shut
  // D-Bus down, so its connection alone may outlive the program.
  const std::string suppressions = directory_ + "/leaks.supp";
  std::ofstream(suppressions) << "leak:libdbus-1.so\n";
  std::vector<std::string> settings = sessionSettings("window");
  settings.insert(settings.end(), {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                   "SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0",
                                   "LSAN_OPTIONS=suppressions=" + suppressions + ":print_suppressions=0"});
  ChildProcess zan({window_}, environmentWith(settings, {"WAYLAND_DISPLAY"}), directory_ + "/zan.out",
                   directory_ + "/zan.err", -1, directory_ + "/window");
  ASSERT_GT(zan.pid(), 0) << "cannot start " << window_;
  windowId_ = findWindow(zan);
  ASSERT_FALSE(windowId_.empty()) << "no window appeared; zan said: " << readFile(directory_ + "/zan.err");
  ASSERT_TRUE(focus(windowId_));
  for (const Screen& screen : screens) {
    for (const Action& action : screen.actions)
      ASSERT_TRUE(act(zan, action)) << "on the way to " << screen.what;
    const auto expected = readPng(snapshots + "/" + screen.snapshot + ".png");
    ASSERT_TRUE(expected.has_value()) << "the headless run has no snapshot " << screen.snapshot;
    ASSERT_TRUE(showsSoon(zan, *expected, screen.what));
  }
  for (const Action& action : quit) ASSERT_TRUE(act(zan, action));
  const auto status = zan.waitFor(kScreenTimeout);
  ASSERT_TRUE(status.has_value()) << "zan did not end after \"Q\"";
  EXPECT_EQ(*status, 0) << readFile(directory_ + "/zan.err");
  EXPECT_EQ(readFile(directory_ + "/zan.out"), "");
  EXPECT_EQ(readFile(directory_ + "/headless.out"), "");

  // The report file: byte for byte what the headless run saved, and the Northland example's text.
  EXPECT_EQ(entries(directory_ + "/window"), std::vector<std::string>{"NORTHLAN.ZAN"});
  EXPECT_EQ(entries(directory_ + "/headless"), std::vector<std::string>{"NORTHLAN.ZAN"});
  const std::string saved = readFile(directory_ + "/window/NORTHLAN.ZAN");
  EXPECT_EQ(saved, readFile(directory_ + "/headless/NORTHLAN.ZAN"));
  EXPECT_EQ(saved, northlandReport());
  EXPECT_EQ(saved.size(), 850U);
  EXPECT_EQ(saved.substr(0, 47), std::string(36, ' ') + "Northland\r\n");
  size_t lines = 0;
  for (size_t at = 0; at < saved.size(); ++lines) {
    const size_t end = saved.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "line " << lines + 1 << " does not end with 13 10";
    EXPECT_EQ(saved.substr(at, end - at).find_first_of("\r\n"), std::string::npos) << "line " << lines + 1;
    at = end + 2;
  }
  EXPECT_EQ(lines, 26U);

  // The printed copy: the same 26 lines, once.
  EXPECT_EQ(readFile(directory_ + "/window-printer"), saved);
  EXPECT_EQ(readFile(directory_ + "/headless-printer"), saved);

  // The interpreter got the line typed into the window; the headless one got no input.
  EXPECT_EQ(readFile(directory_ + "/window-line"), "exit\n");
  EXPECT_EQ(readFile(directory_ + "/headless-line"), "\n");
}

}  // namespace
}  // namespace zan::testing::window
