// The real window on a private X server: real key events typed into zan, and its window compared
// pixel for pixel with what zan-headless shows after the same keys: the keys only a window gets,
// each renderer and the window's scale. What every host shows alike is in typed_keys_hosts_test.cpp.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/hosts.h"
#include "tests/e2e/window_support.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::window {
namespace {

using std::chrono::seconds;

using hosts::enter;
using hosts::Keys;
using hosts::typed;
// A key by its X name, and the same key in a key script.
Keys key(const std::string& xName, const std::string& script) {
  return {script, xName, true, {}};
}

// What is typed before the screen is compared again.
struct Stage {
  std::string name;
  std::vector<Keys> keys;
};

// From the intro through a whole entry: one key for the intro, a name and six figures.
std::vector<Stage> stagesToTheMenu() {
  return {
      {"the intro screen", {}},
      {"the screen after the intro key", {typed("x")}},
      {"the screen after the name", {typed("Northland"), enter()}},
      {"the screen after the first figure", {typed("5000000"), enter()}},
      {"the screen after the second figure", {typed("40"), enter()}},
      {"the screen after the third figure", {typed("100000"), enter()}},
      {"the screen after the fourth figure", {typed("2000"), enter()}},
      {"the screen after the fifth figure", {typed("300"), enter()}},
      {"the screen after the sixth figure", {typed("5000"), enter()}},
  };
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string snapshotName(size_t stage) {
  return "stage" + std::to_string(stage);
}

// The renderer zan chooses, or one named through SDL_RENDER_DRIVER.
enum class Renderer { Default, Software, OpenGl };

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* headless = std::getenv("ZAN_HEADLESS");
    window_ = windowProgram();
    if (window_.empty()) GTEST_SKIP() << "zan, the window program, is not built";
    ASSERT_NE(headless, nullptr) << "ZAN_HEADLESS names zan-headless";
    headless_ = headless;
    std::string missing;
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!findProgram(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
    }
    if (!missing.empty()) {
      GTEST_SKIP() << "the real-window test needs Xvfb, xdotool and ImageMagick's import; missing: "
                   << missing;
    }
    xdotool_ = *findProgram("xdotool");
    import_ = *findProgram("import");
    directory_ = scratch_.path();
    ASSERT_FALSE(directory_.empty());
  }

  // Runs zan-headless on all stages, with a snapshot after each; returns its exit status.
  int runHeadless(const std::vector<Stage>& stages) {
    std::string script;
    for (size_t i = 0; i < stages.size(); ++i) {
      for (const Keys& typing : stages[i].keys) script += typing.script;
      script += "{snap " + snapshotName(i) + "}";
    }
    const std::string keys = directory_ + "/keys";
    std::ofstream(keys) << script;
    const std::string out = directory_ + "/headless";
    mkdir(out.c_str(), 0755);
    ChildProcess run({headless_, "--keys", keys, "--out", out}, environmentWith(extraEnvironment_),
                     directory_ + "/headless.out", directory_ + "/headless.err");
    return run.waitFor(seconds(60)).value_or(-1);
  }

  std::vector<std::string> xEnvironment() const { return window::xClientEnvironment(display_); }

  // The id of zan's window, once it is mapped.
  std::string findWindow(ChildProcess& zan) {
    return window::findWindow(xdotool_, display_, seconds(30), [&zan] { return !zan.status(); });
  }

  ::testing::AssertionResult focus(const std::string& window) {
    if (window::focusWindow(xdotool_, display_, window, seconds(10))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window did not take the keyboard focus";
  }

  void type(const Keys& keys) {
    // Real key events through the XTEST extension, to the focused window.
    const std::vector<std::string> command =
        keys.xKeyName ? std::vector<std::string>{xdotool_, "key", "--clearmodifiers", keys.xdotool}
                      : std::vector<std::string>{xdotool_, "type", "--delay", "15", "--", keys.xdotool};
    EXPECT_EQ(runCapturing(command, xEnvironment()).status, 0) << "xdotool could not type " << keys.script;
  }

  std::optional<RgbImage> screenshot(const std::string& window) {
    const Captured shot = runCapturing({import_, "-window", window, "png:-"}, xEnvironment());
    if (shot.status != 0) return std::nullopt;
    return decodePng(shot.output);
  }

  // Takes screenshots until the window shows `expected` scaled by `factor`, zan ends, or a generous
  // time has passed; on failure both pictures are left in the test's directory.
  ::testing::AssertionResult showsSoon(ChildProcess& zan, const std::string& window, const RgbImage& expected,
                                       int factor, const std::string& what) {
    return window::showsSoon(
        expected, factor, what, Clock::now() + seconds(30), [&] { return screenshot(window); },
        [&zan] { return zan.status(); }, directory_, [] { return std::string(); });
  }

  // The window program's environment on our display, with the renderer SDL picks or its software one.
  std::vector<std::string> zanEnvironment(Renderer renderer) {
    std::vector<std::string> settings = {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11",
                                         "SDL_AUDIODRIVER=dummy"};
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string();
    if (renderer == Renderer::Software) {
      // SDL cannot shut D-Bus down, so its connection outlives the program; nothing else may leak.
      const std::string suppressions = directory_ + "/leaks.supp";
      std::ofstream(suppressions) << "leak:libdbus-1.so\n";
      settings.push_back("SDL_RENDER_DRIVER=software");
      settings.push_back("SDL_FRAMEBUFFER_ACCELERATION=0");
      settings.push_back("LSAN_OPTIONS=suppressions=" + suppressions + ":print_suppressions=0");
    } else {
      if (renderer == Renderer::OpenGl) settings.push_back("SDL_RENDER_DRIVER=opengl");
      // The GL driver is unloaded before leaks are counted and its leftovers cannot be told from
      // ours; leaks are looked for in the software renderer's run.
      settings.push_back("ASAN_OPTIONS=" + asanOptions + "detect_leaks=0");
    }
    settings.insert(settings.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    return environmentWith(settings, {"WAYLAND_DISPLAY"});
  }

  // Types each stage into zan's window and expects the headless run's picture after it; where the
  // headless run ended during a stage, expects zan to end the same way.
  void playStages(const std::vector<Stage>& stages, int factor, Renderer renderer = Renderer::Default) {
    const int headlessStatus = runHeadless(stages);
    ASSERT_NE(headlessStatus, -1) << "zan-headless did not finish";
    ChildProcess zan({window_}, zanEnvironment(renderer), directory_ + "/zan.out", directory_ + "/zan.err");
    ASSERT_GT(zan.pid(), 0) << "cannot start " << window_;
    const std::string window = findWindow(zan);
    ASSERT_FALSE(window.empty()) << "no window appeared; zan said: " << readFile(directory_ + "/zan.err");
    ASSERT_TRUE(focus(window));
    for (size_t i = 0; i < stages.size(); ++i) {
      for (const Keys& typing : stages[i].keys) type(typing);
      const auto expected = readPng(directory_ + "/headless/" + snapshotName(i) + ".png");
      if (!expected) {
        // The program ended during this stage: the window program ends too, the same way.
        const auto status = zan.waitFor(seconds(30));
        ASSERT_TRUE(status.has_value()) << "zan-headless ended after " << stages[i].name << ", zan did not";
        EXPECT_EQ(*status, headlessStatus);
        EXPECT_EQ(readFile(directory_ + "/zan.out"), readFile(directory_ + "/headless.out"));
        return;
      }
      ASSERT_TRUE(showsSoon(zan, window, *expected, factor, stages[i].name));
    }
    // SDL turns a termination request into the quit event a closed window gives.
    zan.signal(SIGTERM);
    const auto status = zan.waitFor(seconds(30));
    ASSERT_TRUE(status.has_value()) << "zan did not end when asked to close";
    EXPECT_EQ(*status, 0) << readFile(directory_ + "/zan.err");
  }

  std::string headless_;
  std::string window_;
  std::string xdotool_;
  std::string import_;
  ScratchDirectory scratch_{"zan-window"};
  std::string directory_;
  std::string display_;
  // Given to both runs.
  std::vector<std::string> extraEnvironment_;
};

TEST_F(WindowTest, EditingKeysKeypadGermanLettersAndBreakActAsInTheHeadlessRun) {
  const auto setxkbmap = findProgram("setxkbmap");
  if (!setxkbmap) GTEST_SKIP() << "needs setxkbmap to give the X server a German keyboard layout";
  VirtualDisplay server(*findProgram("Xvfb"), 800, 600);
  ASSERT_FALSE(server.display().empty()) << "no X server could be started on :40 to :79";
  display_ = server.display();
  // The German letters are keys of their own on this layout, so they arrive as the layout's text
  // (characters missing from the layout would need xdotool to remap keys while zan reads them).
  ASSERT_EQ(runCapturing({*setxkbmap, "-display", display_, "de"}, xEnvironment()).status, 0);
  const std::vector<Stage> stages = {
      {"the intro screen", {}},
      {"the screen after Esc as the intro key", {key("Escape", "{Esc}")}},
      {"the name being edited",
       {typed("Nrthland"), key("Home", "{Home}"), key("Right", "{Right}"), key("Insert", "{Ins}"), typed("o"),
        key("End", "{End}"), typed("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"), key("ctrl+Left", "{Ctrl+Left}"),
        key("Up", "{Up}"), key("F1", "{F1}"), key("shift", "{Shift}")}},
      {"the screen after the name", {enter()}},
      {"a figure edited on the keypad without NumLock, refused",
       {typed("1234"), key("KP_Left", "{Left}"), key("KP_Left", "{Left}"), key("ctrl+e", "{Ctrl+E}"),
        typed("x"), key("KP_Enter", "{Enter}")}},
      {"the screen after Ctrl+Break", {key("ctrl+Pause", "{Ctrl+Break}")}},
  };
  playStages(stages, 1);
}

// Each renderer at each size a test of its own.
class WindowPictureTest : public WindowTest,
                          public ::testing::WithParamInterface<std::tuple<Renderer, int>> {};

TEST_P(WindowPictureTest, BothRenderersShowTheSamePicturesAtOnceAndTwiceTheSize) {
  const auto [renderer, factor] = GetParam();
  VirtualDisplay server(*findProgram("Xvfb"), factor == 1 ? 800 : 1920, factor == 1 ? 600 : 1200);
  ASSERT_FALSE(server.display().empty()) << "no X server could be started on :40 to :79";
  display_ = server.display();
  playStages(stagesToTheMenu(), factor, renderer);
}

INSTANTIATE_TEST_SUITE_P(RenderersAndSizes, WindowPictureTest,
                         ::testing::Combine(::testing::Values(Renderer::Software, Renderer::OpenGl),
                                            ::testing::Values(1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<Renderer, int>>& info) {
                           return std::string(std::get<0>(info.param) == Renderer::Software ? "Software"
                                                                                            : "OpenGl") +
                                  (std::get<1>(info.param) == 1 ? "_OnceTheSize" : "_TwiceTheSize");
                         });

TEST_F(WindowTest, OpensAtTwiceTheSizeWhereTheDesktopHasRoom) {
  VirtualDisplay server(*findProgram("Xvfb"), 1920, 1200);
  ASSERT_FALSE(server.display().empty()) << "no X server could be started on :40 to :79";
  display_ = server.display();
  playStages(
      {{"the intro screen at twice the size", {}}, {"the entry screen at twice the size", {typed("x")}}}, 2,
      Renderer::Software);
}

TEST(WindowStartTest, WithNoDisplayAtAllZanSaysWhyInsteadOfRunningUnseen) {
  // No display variable and no driver named: SDL would fall back on an off-screen driver.
  const std::string window = windowProgram();
  if (window.empty()) GTEST_SKIP() << "zan, the window program, is not built";
  const ScratchDirectory scratch("zan-window");
  const std::string directory = scratch.path();
  ASSERT_FALSE(directory.empty());
  ChildProcess zan({window}, environmentWith({}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}), {},
                   directory + "/zan.err");
  EXPECT_EQ(zan.waitFor(seconds(30)), 1);
  // One line: why, and what to do.
  const std::string said = readFile(directory + "/zan.err");
  EXPECT_EQ(said.rfind("zan: cannot open the window (no display: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(WindowStartTest, TheCommandLineHasHelpVersionAndSaysWhatIsWrong) {
  const std::string window = windowProgram();
  if (window.empty()) GTEST_SKIP() << "zan, the window program, is not built";
  const ScratchDirectory scratch("zan-window");
  const std::string directory = scratch.path();
  ASSERT_FALSE(directory.empty());
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;  // what standard output begins with
    std::string error;   // what standard error holds
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "Usage: zan [OPTION]...", ""},
      {{"-h"}, 0, "Usage: zan [OPTION]...", ""},
      {{"--version"}, 0, "zan " ZAN_VERSION "\nCopyright (C) ", ""},
      {{"--bogus"}, 2, "", "unrecognized option '--bogus'"},
      {{"-x"}, 2, "", "invalid option -- 'x'"},
      {{"--graphics=paper"}, 2, "", "zan: invalid graphics mode 'paper'"},
      {{"--cells=hexants"}, 2, "", "zan: invalid cell shapes 'hexants' (sextants, quadrants or halves)"},
      {{"--cells"}, 2, "", "option '--cells' requires an argument"},
      {{"--scale"}, 2, "", "option '--scale' requires an argument"},
      {{"--scale=0"}, 2, "", "zan: invalid scale '0'"},
      {{"--scale", "3x"}, 2, "", "zan: invalid scale '3x'"},
      {{"--", "extra"}, 2, "", "zan: unexpected argument 'extra'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::vector<std::string> argv = {window};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ChildProcess zan(argv, environmentWith({}, {"DISPLAY", "WAYLAND_DISPLAY"}), directory + "/out",
                     directory + "/err");
    EXPECT_EQ(zan.waitFor(seconds(30)), c.status);
    const std::string output = readFile(directory + "/out");
    const std::string error = readFile(directory + "/err");
    EXPECT_EQ(output.substr(0, c.output.size()), c.output);
    if (c.output.empty()) {
      EXPECT_EQ(output, "");
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // A refusal is two lines: what is wrong, and where to read more.
    if (c.status == 2) {
      EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 2) << error;
      EXPECT_TRUE(error.ends_with("\nTry 'zan --help' for more information.\n")) << error;
    }
  }
}

TEST(WindowStartTest, WithoutADisplayZanSaysWhyAndFails) {
  const std::string window = windowProgram();
  if (window.empty()) GTEST_SKIP() << "zan, the window program, is not built";
  const ScratchDirectory scratch("zan-window");
  const std::string directory = scratch.path();
  ASSERT_FALSE(directory.empty());
  ChildProcess zan({window}, environmentWith({"DISPLAY=:4999", "SDL_VIDEODRIVER=x11"}, {"WAYLAND_DISPLAY"}),
                   {}, directory + "/zan.err");
  const auto status = zan.waitFor(seconds(30));
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  EXPECT_NE(readFile(directory + "/zan.err").find("zan: cannot open the window"), std::string::npos)
      << readFile(directory + "/zan.err");
}

}  // namespace
}  // namespace zan::testing::window
