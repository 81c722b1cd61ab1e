// The window on a Wayland compositor: weston nested in an X server of the test's own gives a real
// seat, keys typed into it reach zan as Wayland key events, and its output is compared pixel for
// pixel with what zan-headless shows after the same keys, and the report file byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/headless_run.h"
#include "tests/e2e/window_support.h"
#include "tests/support/northland.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::window {
namespace {

using std::chrono::seconds;

// Generous, so that a loaded machine (or a sanitizer build) still gets there.
constexpr auto kTimeout = seconds(60);

// The compositor's output: the picture at twice its size with a margin all round, so that the
// pointer can rest in the margin's corner, where its arrow falls off the output.
constexpr int kFactor = 2;
constexpr int kMargin = 8;
constexpr int kOutputWidth = 640 * kFactor + 2 * kMargin;
constexpr int kOutputHeight = 480 * kFactor + 2 * kMargin;

// weston on its x11 backend, drawing with pixman (no GPU needed), in an Xvfb of its own: the X
// server's keyboard is the compositor's seat. The kiosk shell makes every window fill the output,
// and no input method is started, so nothing else draws on it.
class NestedWeston {
 public:
  explicit NestedWeston(const std::string& directory)
      : xdotool_(findProgram("xdotool").value_or("xdotool")),
        import_(findProgram("import").value_or("import")),
        runtime_(directory + "/runtime"),
        log_(directory + "/weston.log") {
    server_ = std::make_unique<VirtualDisplay>(findProgram("Xvfb").value_or("Xvfb"), kOutputWidth + 64,
                                               kOutputHeight + 64);
    if (server_->display().empty()) {
      failure_ = "no X server could be started on :40 to :79";
      return;
    }
    if (mkdir(runtime_.c_str(), 0700) != 0) {
      failure_ = "cannot make " + runtime_;
      return;
    }
    const std::string config = directory + "/weston.ini";
    std::ofstream(config) << "[core]\nshell=kiosk-shell.so\nidle-time=0\n[input-method]\npath=\n";
    weston_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{findProgram("weston").value_or("weston"), "--backend=x11-backend.so",
                                 "--use-pixman", "--width=" + std::to_string(kOutputWidth),
                                 "--height=" + std::to_string(kOutputHeight), "--socket=" + socket_,
                                 "--config=" + config, "--log=" + log_},
        environment({"DISPLAY=" + server_->display()}), directory + "/weston.out", directory + "/weston.err");
    // Ready when it listens on its socket and shows its output as an X window.
    const auto deadline = Clock::now() + kTimeout;
    while (window_.empty()) {
      if (weston_->pid() <= 0 || weston_->status()) {
        failure_ = "weston did not start: " + readFile(log_) + readFile(directory + "/weston.err");
        refused_ = true;
        return;
      }
      if (Clock::now() > deadline) {
        failure_ = "weston did not show its output within a minute: " + readFile(log_);
        return;
      }
      if (access((runtime_ + "/" + socket_).c_str(), F_OK) == 0) {
        const Captured found = runCapturing(
            {xdotool_, "search", "--onlyvisible", "--class", "Weston Compositor"}, xEnvironment());
        if (found.status == 0 && !found.output.empty())
          window_ = found.output.substr(0, found.output.find('\n'));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  /// Why the compositor is not running; empty when it is.
  [[nodiscard]] const std::string& failure() const { return failure_; }
  /// Whether weston itself would not run here (it ended while starting), rather than a fault of
  /// the test's setup or a hang.
  [[nodiscard]] bool refused() const { return refused_; }
  /// Runs xdotool with `arguments` on the X server, whose focused window gets the keys it types.
  ::testing::AssertionResult xdotool(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {xdotool_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    if (runCapturing(command, xEnvironment()).status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "xdotool could not " << arguments.front();
  }
  /// Rests the pointer in the output's corner and gives the output's window the keyboard focus.
  ::testing::AssertionResult takeKeys() const {
    if (!xdotool({"mousemove", std::to_string(kOutputWidth - 1), std::to_string(kOutputHeight - 1)}))
      return ::testing::AssertionFailure() << "xdotool could not move the pointer";
    if (focusWindow(xdotool_, server_->display(), window_, kTimeout)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the compositor's window did not take the keyboard focus";
  }
  /// The picture's part of the output; the margins hold the pointer.
  [[nodiscard]] std::optional<RgbImage> screenshot() const {
    const std::string crop = std::to_string(640 * kFactor) + "x" + std::to_string(480 * kFactor) + "+" +
                             std::to_string(kMargin) + "+" + std::to_string(kMargin);
    const Captured shot = runCapturing({import_, "-window", window_, "-crop", crop, "png:-"}, xEnvironment());
    if (shot.status != 0) return std::nullopt;
    return decodePng(shot.output);
  }
  /// The process's environment for a Wayland client of the compositor, with no X display.
  [[nodiscard]] std::vector<std::string> waylandEnvironment(const std::vector<std::string>& settings) const {
    std::vector<std::string> all = {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + socket_};
    all.insert(all.end(), settings.begin(), settings.end());
    return environmentWith(all, {"DISPLAY", "WAYLAND_SOCKET"});
  }
  /// Whether the compositor still runs.
  bool running() { return weston_ && !weston_->status(); }

 private:
  [[nodiscard]] std::vector<std::string> environment(const std::vector<std::string>& settings) const {
    std::vector<std::string> all = {"XDG_RUNTIME_DIR=" + runtime_};
    all.insert(all.end(), settings.begin(), settings.end());
    return environmentWith(all, {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"});
  }

  [[nodiscard]] std::vector<std::string> xEnvironment() const {
    return environment({"DISPLAY=" + server_->display()});
  }

  std::string xdotool_;
  std::string import_;
  std::string runtime_;
  std::string log_;
  std::string socket_ = "wayland-zan";
  std::unique_ptr<VirtualDisplay> server_;
  // Declared after the X server, so that it ends first.
  std::unique_ptr<ChildProcess> weston_;
  std::string window_;
  std::string failure_;
  bool refused_ = false;
};

// Keys typed into the compositor's X window before the next screen is compared: characters, or
// one key by its X name; `script` is the same keys in a key script.
struct Typing {
  std::vector<std::string> xdotool;
  std::string script;
};
Typing text(const std::string& characters) {
  return {{"type", "--delay", "15", "--", characters}, characters};
}
Typing enter() {
  return {{"key", "--clearmodifiers", "Return"}, "{Enter}"};
}

struct Screen {
  std::string snapshot;
  std::string what;
  std::vector<Typing> keys;
};

class WaylandTest : public ::testing::TestWithParam<std::vector<std::string>> {
 protected:
  void SetUp() override {
    const std::string missing = missingPrograms({"weston", "Xvfb", "xdotool", "import"});
    if (!missing.empty()) {
      GTEST_SKIP() << "the window on Wayland needs weston, Xvfb, xdotool and ImageMagick's import; missing: "
                   << missing;
    }
    window_ = windowProgram();
    if (window_.empty()) GTEST_SKIP() << "zan, the window program, is not built";
    ASSERT_NE(std::getenv("ZAN_HEADLESS"), nullptr) << "ZAN_HEADLESS names zan-headless";
    ASSERT_FALSE(directory_.empty()) << "no scratch directory";
    ASSERT_EQ(mkdir((directory_ + "/window").c_str(), 0755), 0);
    compositor_ = std::make_unique<NestedWeston>(directory_);
    if (compositor_->refused()) GTEST_SKIP() << "no Wayland compositor: " << compositor_->failure();
    ASSERT_EQ(compositor_->failure(), "");
  }

  std::string window_;
  ScratchDirectory scratch_{"zan-wayland"};
  std::string directory_ = scratch_.path();
  // After the scratch directory, which holds its socket and log.
  std::unique_ptr<NestedWeston> compositor_;
};

TEST_P(WaylandTest, AWholeCalculationTypedOnWaylandShowsAndSavesWhatTheHeadlessRunDoes) {
  std::vector<Screen> screens = {
      {"intro", "the intro screen", {}},
      {"name", "the name question", {text("z")}},
      {"networth", "the net worth question", {text("Northland"), enter()}},
  };
  const std::vector<std::string> figures = {"1000000", "250", "40025", "1250", "300"};
  for (size_t i = 0; i < figures.size(); ++i) {
    screens.push_back({"figure" + std::to_string(i + 1),
                       "the question after figure " + std::to_string(i + 1),
                       {text(figures[i]), enter()}});
  }
  screens.push_back({"results", "the results", {text("2000"), enter()}});
  // The confirmation's wait ends only at a key pressed after it began, so "x" waits for it.
  screens.push_back({"saved", "the save confirmation", {text("W"), enter()}});
  screens.push_back({"menu-x", "the menu with the key that ended the wait", {text("x")}});
  screens.push_back({"menu-refused", "the menu after \"x\" is refused", {enter()}});
  const std::vector<Typing> quit = {text("Q"), enter()};

  std::string script;
  for (const Screen& screen : screens) {
    for (const Typing& typing : screen.keys) script += typing.script;
    script += "{snap " + screen.snapshot + "}";
  }
  for (const Typing& typing : quit) script += typing.script;
  const HeadlessRun reference = runHeadless(script);
  ASSERT_EQ(reference.status, 0) << reference.standardError;
  const Snapshot results = reference.snapshot("results");
  ASSERT_TRUE(showsText(results, 1, 36, "Northland", 15));
  EXPECT_TRUE(showsText(results, 26, 1, northlandFigureLines().back(), 15));
  EXPECT_TRUE(showsText(reference.snapshot("saved"), 15, 27, "File Saved as - Northlan.ZAN", 15));

  ASSERT_TRUE(compositor_->takeKeys());
  // On Wayland even the software renderer's surface is an OpenGL texture; the GL driver and the
  // window decorations' library leave allocations behind that cannot be told from ours, so leaks
  // are looked for in the X tests' software runs.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string();
  std::vector<std::string> settings = {"SDL_VIDEODRIVER=wayland", "SDL_AUDIODRIVER=dummy",
                                       "ASAN_OPTIONS=" + asanOptions + "detect_leaks=0"};
  settings.insert(settings.end(), GetParam().begin(), GetParam().end());
  ChildProcess zan({window_}, compositor_->waylandEnvironment(settings), directory_ + "/zan.out",
                   directory_ + "/zan.err", -1, directory_ + "/window");
  ASSERT_GT(zan.pid(), 0) << "cannot start " << window_;
  for (const Screen& screen : screens) {
    for (const Typing& typing : screen.keys)
      ASSERT_TRUE(compositor_->xdotool(typing.xdotool)) << "on the way to " << screen.what;
    const auto expected = readPng(reference.directory + "/" + screen.snapshot + ".png");
    ASSERT_TRUE(expected.has_value()) << "the headless run has no snapshot " << screen.snapshot;
    ASSERT_TRUE(showsSoon(
        *expected, kFactor, screen.what, Clock::now() + kTimeout,
        [this] { return compositor_->screenshot(); }, [&zan] { return zan.status(); }, directory_,
        [this] { return "; it said: " + readFile(directory_ + "/zan.err"); }));
  }
  for (const Typing& typing : quit) ASSERT_TRUE(compositor_->xdotool(typing.xdotool));
  const auto status = zan.waitFor(kTimeout);
  ASSERT_TRUE(status.has_value()) << "zan did not end after \"Q\"";
  EXPECT_EQ(*status, 0) << readFile(directory_ + "/zan.err");
  EXPECT_EQ(readFile(directory_ + "/zan.out"), "");
  EXPECT_TRUE(compositor_->running()) << "weston ended: " << readFile(directory_ + "/weston.log");

  EXPECT_EQ(entries(directory_ + "/window"), std::vector<std::string>{"NORTHLAN.ZAN"});
  const std::string saved = readFile(directory_ + "/window/NORTHLAN.ZAN");
  EXPECT_EQ(saved, reference.file("NORTHLAN.ZAN"));
  EXPECT_EQ(saved, northlandReport());
  EXPECT_EQ(saved.size(), 850U);
}

// The renderer zan chooses where the graphics driver is a software one, and the software renderer
// asked for by name: both draw without a GPU.
INSTANTIATE_TEST_SUITE_P(WithoutAGpu, WaylandTest,
                         ::testing::Values(std::vector<std::string>{"LIBGL_ALWAYS_SOFTWARE=1"},
                                           std::vector<std::string>{"SDL_RENDER_DRIVER=software"}));

}  // namespace
}  // namespace zan::testing::window
