// `zan --terminal` in real terminals that draw pixels, on a private X server: sixel images in an
// xterm that plays a VT340, and kitty graphics in kitty (OpenGL on a software rasteriser). Keys are
// typed with real X key events, and screenshots of the terminal's window hold the picture against
// the headless run's snapshots of the same keys: kitty's exactly, the sixel one with the geometry
// exact and each colour component within 2 (sixel colours are whole percentages). A window made
// larger shows the picture at twice the size, each pixel as 2 × 2.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/headless_run.h"
#include "tests/e2e/window_support.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::window {
namespace {

using std::chrono::seconds;

// Generous, so that a loaded machine (or a sanitizer build) still gets there.
constexpr auto kStartTimeout = seconds(40);
constexpr auto kScreenTimeout = seconds(30);

// The terminal's size in cells at start: the calculator's own 80 × 30, which holds the picture in
// either terminal's cells.
constexpr int kColumns = 80;
constexpr int kRows = 30;
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
// The size a window is made for the picture at scale 2: room for 1280 × 960 and some cells (of
// either terminal's font) around it, not for 1920 × 1440.
constexpr int kLargerWidth = 1440;
constexpr int kLargerHeight = 1120;

// Something typed: characters, or one key by its X name with the key script's name for it.
struct Typed {
  bool key = false;
  std::string window;
  std::string script;
};
Typed characters(const std::string& text) {
  return {false, text, text};
}
Typed enter() {
  return {true, "Return", "{Enter}"};
}

// A screen compared: the headless snapshot it must match and the keys that lead to it.
struct Screen {
  std::string snapshot;
  std::string what;
  std::vector<Typed> keys;
};
Screen answer(const std::string& value, const std::string& snapshot, const std::string& what) {
  return {snapshot, what, {characters(value), enter()}};
}

// The Northland example up to its results, with one refused answer: every screen of an entry, so
// that each update of only the changed rows is held to the picture too.
const std::vector<Screen>& session() {
  static const std::vector<Screen> screens = {
      {"intro", "the intro screen", {}},
      {"name", "the name question", {characters("z")}},
      answer("Northland", "networth", "the net worth question"),
      answer("abc", "refused", "the net worth \"abc\" refused"),
      answer("1000000", "regions", "the regions question"),
      answer("250", "soldiers", "the soldiers question"),
      answer("40025", "jets", "the jets question"),
      answer("1250", "bases", "the missile bases question"),
      answer("300", "tanks", "the tanks question"),
      answer("2000", "results", "the results"),
  };
  return screens;
}
const std::vector<Typed> kQuit = {characters("Q"), enter()};

// How the terminal under test is started and what it is held to.
struct Terminal {
  std::string name;
  // The terminal's command line: its window titled `title`, every byte the program writes kept in
  // `log`, running `program` and its arguments.
  std::function<std::vector<std::string>(const std::string& title, const std::string& log,
                                         const std::vector<std::string>& program)>
      command;
  std::vector<std::string> environment;
  // The colour components' leeway, and the cell rows the host keeps free below the picture.
  int tolerance = 0;
  int spareRows = 0;
  // Kitty's cells at a scale show whole raster pixels: their count rounded up to a multiple of
  // scale / gcd(scale, cell size).
  bool wholePixelCells = false;
  // Once the window is up it is made kLargerWidth × kLargerHeight, and the picture must come out
  // at scale 2.
  bool larger = false;
  // What the program's bytes must hold (the drawing command of the mode it chose) and must not.
  std::string drawing;
  std::string otherDrawing;
};

std::string hex(uint32_t color) {
  std::ostringstream text;
  text << "0x" << std::hex << color;
  return text.str();
}

// Compares the pixels of `shot` from `left`, `top` with `expected` scaled by `scale` (nearest
// neighbour), each component of each pixel within `tolerance`.
Difference comparePicture(const RgbImage& expected, const RgbImage& shot, int left, int top, int tolerance,
                          int scale) {
  Difference difference;
  if (shot.width < left + expected.width * scale || shot.height < top + expected.height * scale) {
    difference.count = -1;
    difference.first = "the window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height) +
                       " pixels cannot hold the picture at " + std::to_string(left) + ", " +
                       std::to_string(top);
    return difference;
  }
  for (int y = 0; y < expected.height * scale; ++y) {
    for (int x = 0; x < expected.width * scale; ++x) {
      const uint32_t want = expected.pixel(x / scale, y / scale);
      const uint32_t got = shot.pixel(left + x, top + y);
      bool close = true;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((want >> shift) & 0xFF);
        const int b = static_cast<int>((got >> shift) & 0xFF);
        close = close && std::abs(a - b) <= tolerance;
      }
      if (close) continue;
      if (difference.count++ == 0) {
        difference.first = "first difference at x " + std::to_string(x) + ", y " + std::to_string(y) +
                           " of the picture: " + hex(got) + " instead of " + hex(want);
      }
    }
  }
  return difference;
}

class TerminalPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = missingPrograms({"Xvfb", "xdotool", "import"});
    if (!missing.empty()) {
      GTEST_SKIP() << "the terminals' pixels are looked at on a private X server with Xvfb, xdotool and "
                      "ImageMagick's import; missing: "
                   << missing;
    }
    zan_ = windowProgram();
    if (zan_.empty()) GTEST_SKIP() << "zan is not built";
    const char* headless = std::getenv("ZAN_HEADLESS");
    ASSERT_NE(headless, nullptr) << "ZAN_HEADLESS names zan-headless";
    headless_ = headless;
    xdotool_ = *findProgram("xdotool");
    import_ = *findProgram("import");
    directory_ = scratch_.path();
    ASSERT_FALSE(directory_.empty()) << "no scratch directory";
    for (const char* sub : {"/terminal", "/headless", "/snapshots"})
      ASSERT_EQ(mkdir((directory_ + sub).c_str(), 0755), 0);
  }

  // The headless run of the session's keys, a snapshot at each screen compared.
  void runHeadless() {
    std::string script;
    for (const Screen& screen : session()) {
      for (const Typed& typed : screen.keys) script += typed.script;
      script += "{snap " + screen.snapshot + "}";
    }
    for (const Typed& typed : kQuit) script += typed.script;
    std::ofstream(directory_ + "/keys") << script;
    ChildProcess run({headless_, "--keys", directory_ + "/keys", "--out", directory_ + "/snapshots"},
                     environmentWith({}), directory_ + "/headless.out", directory_ + "/headless.err", -1,
                     directory_ + "/headless");
    ASSERT_EQ(run.waitFor(seconds(60)), std::optional<int>(0)) << readFile(directory_ + "/headless.err");
  }

  std::optional<RgbImage> screenshot(const std::string& window) {
    const Captured shot = runCapturing({import_, "-window", window, "png:-"}, xClientEnvironment(display_));
    if (shot.status != 0) return std::nullopt;
    return decodePng(shot.output);
  }

  ::testing::AssertionResult type(const std::vector<Typed>& keys) {
    for (const Typed& typed : keys) {
      const std::vector<std::string> command =
          typed.key ? std::vector<std::string>{xdotool_, "key", "--clearmodifiers", typed.window}
                    : std::vector<std::string>{xdotool_, "type", "--delay", "15", "--", typed.window};
      if (runCapturing(command, xClientEnvironment(display_)).status != 0)
        return ::testing::AssertionFailure() << "xdotool could not type " << typed.window;
    }
    return ::testing::AssertionSuccess();
  }

  // Runs the session in `terminal`: every screen's picture where the centred screen puts it.
  void runSession(const Terminal& terminal) {
    ASSERT_NO_FATAL_FAILURE(runHeadless());
    VirtualDisplay server(*findProgram("Xvfb"), 1600, 1200);
    ASSERT_FALSE(server.display().empty()) << "no X server could be started on :40 to :79";
    display_ = server.display();

    // zan's own status and messages, through a shell, as the terminal keeps neither.
    const std::string title = "zan pixels in " + terminal.name;
    const std::string log = directory_ + "/bytes";
    const std::string statusFile = directory_ + "/status";
    const std::vector<std::string> program = {
        "/bin/sh", "-c", "\"$0\" --terminal 2>\"$1\"; echo $? >\"$2\"", zan_, directory_ + "/zan.err",
        statusFile};
    std::vector<std::string> environment = terminal.environment;
    environment.push_back("DISPLAY=" + display_);
    ChildProcess shown(terminal.command(title, log, program),
                       environmentWith(environment, {"WAYLAND_DISPLAY", "TERM", "COLORTERM"}),
                       directory_ + "/terminal.out", directory_ + "/terminal.err", -1,
                       directory_ + "/terminal");
    ASSERT_GT(shown.pid(), 0) << "cannot start " << terminal.name;
    const auto said = [this] {
      return "; zan said: " + readFile(directory_ + "/zan.err") +
             "; the terminal said: " + readFile(directory_ + "/terminal.err");
    };
    const std::string window = findWindow(
        xdotool_, display_, kStartTimeout, [&shown] { return !shown.status(); }, title);
    ASSERT_FALSE(window.empty()) << "no window of " << terminal.name << " appeared" << said();
    ASSERT_TRUE(focusWindow(xdotool_, display_, window, seconds(20)))
        << "the window of " << terminal.name << " did not take the keyboard focus";

    // Where the picture must be: the screen in whole cells, centred in the window's cells, whose
    // size the window's own size at 80 × 30 tells.
    const auto first = screenshot(window);
    ASSERT_TRUE(first.has_value()) << "no screenshot of the window could be taken";
    const int cellWidthPx = first->width / kColumns;
    const int cellHeightPx = first->height / kRows;
    ASSERT_GT(cellWidthPx, 0);
    ASSERT_GT(cellHeightPx, 0);
    int columns = kColumns;
    int rows = kRows;
    int scale = 1;
    if (terminal.larger) {
      ASSERT_EQ(runCapturing({xdotool_, "windowsize", window, std::to_string(kLargerWidth),
                              std::to_string(kLargerHeight)},
                             xClientEnvironment(display_))
                    .status,
                0);
      const auto resized = Clock::now() + kScreenTimeout;
      std::optional<RgbImage> shot = screenshot(window);
      while ((!shot || shot->width != kLargerWidth || shot->height != kLargerHeight) &&
             Clock::now() < resized) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        shot = screenshot(window);
      }
      ASSERT_TRUE(shot && shot->width == kLargerWidth && shot->height == kLargerHeight)
          << "the window of " << terminal.name << " did not take its larger size";
      columns = kLargerWidth / cellWidthPx;
      rows = kLargerHeight / cellHeightPx;
      scale = 2;
    }
    const auto cellsFor = [&](int pixels, int cellPx, int at) {
      const int cells = (pixels * at + cellPx - 1) / cellPx;
      const int step = terminal.wholePixelCells ? at / std::gcd(at, cellPx) : 1;
      return (cells + step - 1) / step * step;
    };
    const auto fitsAt = [&](int at) {
      return cellsFor(kPictureWidth, cellWidthPx, at) <= columns &&
             cellsFor(kPictureHeight, cellHeightPx, at) + terminal.spareRows <= rows;
    };
    ASSERT_TRUE(fitsAt(scale) && !fitsAt(scale + 1))
        << "the window's " << columns << " x " << rows << " cells of " << cellWidthPx << " x " << cellHeightPx
        << " pixels are not for scale " << scale;
    const int screenColumns = cellsFor(kPictureWidth, cellWidthPx, scale);
    const int screenRows = cellsFor(kPictureHeight, cellHeightPx, scale) + terminal.spareRows;
    const int left = (columns - screenColumns) / 2 * cellWidthPx;
    const int top = (rows - screenRows) / 2 * cellHeightPx;

    for (const Screen& screen : session()) {
      ASSERT_TRUE(type(screen.keys)) << "on the way to " << screen.what;
      const auto expected = readPng(directory_ + "/snapshots/" + screen.snapshot + ".png");
      ASSERT_TRUE(expected.has_value()) << "the headless run has no snapshot " << screen.snapshot;
      ASSERT_TRUE(showsSoon(
          *expected,
          [&](const RgbImage& shot) {
            return comparePicture(*expected, shot, left, top, terminal.tolerance, scale);
          },
          screen.what, Clock::now() + kScreenTimeout, [&] { return screenshot(window); },
          [&shown] { return shown.status(); }, directory_, said))
          << "in " << terminal.name << " (cells of " << cellWidthPx << " x " << cellHeightPx
          << " pixels, scale " << scale << ")";
    }
    ASSERT_TRUE(type(kQuit));
    // zan's end is the shell's line with its status. The terminal's own close is not waited for:
    // on a busy machine kitty was seen to stay open well over half a minute after its child had
    // ended.
    const auto deadline = Clock::now() + kScreenTimeout;
    std::string status = readFile(statusFile);
    while (!status.ends_with('\n') && !shown.status() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      status = readFile(statusFile);
    }
    ASSERT_TRUE(status.ends_with('\n')) << "zan did not end after \"Q\" in " << terminal.name << said();
    EXPECT_EQ(status, "0\n") << said();
    EXPECT_EQ(readFile(directory_ + "/zan.err"), "");

    // The picture came from the mode chosen for this terminal, not from another one.
    const std::string bytes = readFile(log);
    EXPECT_NE(bytes.find(terminal.drawing), std::string::npos)
        << "zan did not draw with " << terminal.drawing.substr(1) << " in " << terminal.name;
    EXPECT_EQ(bytes.find(terminal.otherDrawing), std::string::npos)
        << "zan drew with " << terminal.otherDrawing.substr(1) << " in " << terminal.name;
  }

  std::string zan_;
  std::string headless_;
  std::string xdotool_;
  std::string import_;
  ScratchDirectory scratch_{"zan-terminal-pixels"};
  std::string directory_;
  std::string display_;
};

// The start of a sixel image as the host sends it, and of a kitty image transmitted and shown.
const std::string kSixelImage = "\x1bP0;1;0q";
const std::string kKittyImage = "\x1b_Ga=T";

// An xterm that plays a VT340, so that it draws sixel images, with its resources on the command line
// alone (no user's files): no border or scroll bar, so that the cells start at the window's corner.
// Without the window operations it does not answer the size queries, and the host learns the cell
// size from the kernel's window size, which xterm keeps in pixels too. Its largest sixel image is
// made room for the picture at scale 2.
Terminal vt340Xterm(bool windowOps) {
  Terminal xterm;
  xterm.name = "xterm -ti vt340";
  xterm.command = [windowOps](const std::string& title, const std::string& log,
                              const std::vector<std::string>& program) {
    const std::string geometry = std::to_string(kColumns) + "x" + std::to_string(kRows);
    std::vector<std::string> argv = {*findProgram("xterm"), "-ti", "vt340", "-geometry", geometry, "-b", "0"};
    argv.insert(argv.end(), {"+sb", "-fa", "Monospace", "-fs", "12", "-title", title, "-l", "-lf", log});
    argv.insert(argv.end(), {"-xrm", std::string("XTerm*allowWindowOps: ") + (windowOps ? "true" : "false")});
    argv.insert(argv.end(), {"-xrm", "XTerm*maxGraphicSize: 2000x2000"});
    argv.emplace_back("-e");
    argv.insert(argv.end(), program.begin(), program.end());
    return argv;
  };
  xterm.environment = {"XENVIRONMENT=/dev/null", "XUSERFILESEARCHPATH=/dev/null"};
  xterm.tolerance = 2;
  xterm.spareRows = 1;
  xterm.drawing = kSixelImage;
  xterm.otherDrawing = kKittyImage;
  return xterm;
}

TEST_F(TerminalPixelsTest, SixelInAVt340XtermShowsEachScreensPictureWithItsGeometryExact) {
  if (!findProgram("xterm")) GTEST_SKIP() << "xterm is not installed";
  runSession(vt340Xterm(false));
}

TEST_F(TerminalPixelsTest, SixelInAVt340XtermThatTellsItsCellSizeShowsEachScreensPicture) {
  if (!findProgram("xterm")) GTEST_SKIP() << "xterm is not installed";
  runSession(vt340Xterm(true));
}

TEST_F(TerminalPixelsTest, SixelInALargerVt340XtermShowsEachScreensPictureAtTwiceTheSize) {
  if (!findProgram("xterm")) GTEST_SKIP() << "xterm is not installed";
  Terminal xterm = vt340Xterm(true);
  xterm.larger = true;
  runSession(xterm);
}

Terminal kittyTerminal(const std::string& directory) {
  Terminal kitty;
  kitty.name = "kitty";
  // No configuration file, the options on the command line: the cells from the window's corner,
  // the window 80 × 30 cells, nothing that would ask for a desktop.
  kitty.command = [](const std::string& title, const std::string& log,
                     const std::vector<std::string>& program) {
    std::vector<std::string> argv = {*findProgram("kitty"), "--config", "NONE"};
    const std::string width = "initial_window_width=" + std::to_string(kColumns) + "c";
    const std::string height = "initial_window_height=" + std::to_string(kRows) + "c";
    for (const std::string& option : {std::string("font_size=12"), std::string("window_padding_width=0"),
                                      std::string("placement_strategy=top-left"),
                                      std::string("remember_window_size=no"), width, height}) {
      argv.insert(argv.end(), {"-o", option});
    }
    for (const char* option :
         {"linux_display_server=x11", "enable_audio_bell=no", "confirm_os_window_close=0",
          "update_check_interval=0", "shell_integration=disabled", "cursor_blink_interval=0"}) {
      argv.insert(argv.end(), {"-o", option});
    }
    argv.insert(argv.end(), {"--title", title, "--dump-bytes", log});
    argv.insert(argv.end(), program.begin(), program.end());
    return argv;
  };
  kitty.environment = {"LIBGL_ALWAYS_SOFTWARE=1", "KITTY_CONFIG_DIRECTORY=" + directory,
                       "KITTY_CACHE_DIRECTORY=" + directory};
  kitty.tolerance = 0;
  kitty.spareRows = 0;
  kitty.wholePixelCells = true;
  kitty.drawing = kKittyImage;
  kitty.otherDrawing = kSixelImage;
  return kitty;
}

TEST_F(TerminalPixelsTest, KittyGraphicsInKittyShowEachScreensPictureExactly) {
  if (!findProgram("kitty")) GTEST_SKIP() << "kitty is not installed";
  runSession(kittyTerminal(directory_));
}

TEST_F(TerminalPixelsTest, KittyGraphicsInALargerKittyShowEachScreensPictureExactlyAtTwiceTheSize) {
  if (!findProgram("kitty")) GTEST_SKIP() << "kitty is not installed";
  Terminal kitty = kittyTerminal(directory_);
  kitty.larger = true;
  runSession(kitty);
}

}  // namespace
}  // namespace zan::testing::window
