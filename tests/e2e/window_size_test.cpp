// The window's size under a window manager: the largest whole scale that fits the screen, the
// minimum size the window manager is told, --scale, --fullscreen, and the picture in a window that
// is no multiple of 640 x 480, kept crisp and centred or, with --scale fill, filling it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/window_support.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::window {
namespace {

using std::chrono::seconds;

struct Geometry {
  int width = 0;
  int height = 0;
};

class WindowSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zan_ = windowProgram();
    if (zan_.empty()) GTEST_SKIP() << "zan, the window program, is not built";
    for (const char* tool : {"Xvfb", "xdotool", "import", "openbox", "xprop"}) {
      if (!findProgram(tool)) GTEST_SKIP() << "needs " << tool;
    }
    directory_ = scratch_.path();
    ASSERT_FALSE(directory_.empty());
    // The intro screen as the headless run draws it.
    std::ofstream(directory_ + "/keys.txt") << "{snap intro}";
    ChildProcess headless(
        {std::getenv("ZAN_HEADLESS"), "--keys", directory_ + "/keys.txt", "--out", directory_},
        environmentWith({}));
    ASSERT_TRUE(headless.waitFor(seconds(30)).has_value());
    intro_ = readPng(directory_ + "/intro.png");
    ASSERT_TRUE(intro_.has_value());
  }

  // A screen of `width` x `height` with a window manager, and zan started on it with `arguments`;
  // a failure says which step failed.
  ::testing::AssertionResult start(int width, int height, const std::vector<std::string>& arguments = {}) {
    zan_process_.reset();
    manager_.reset();
    server_.reset();
    server_ = std::make_unique<VirtualDisplay>(*findProgram("Xvfb"), width, height);
    if (server_->display().empty())
      return ::testing::AssertionFailure() << "no X server could be started on :40 to :79";
    // It runs its start-up command once it manages the screen; a window made before may be lost.
    const std::string ready = directory_ + "/window-manager-ready";
    ::unlink(ready.c_str());
    manager_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{*findProgram("openbox"), "--startup", "touch " + ready},
        xClientEnvironment(server_->display()));
    if (!awaitWindowManager(ready)) {
      return ::testing::AssertionFailure() << "the window manager did not take " << server_->display()
                                           << (manager_->status() ? " (it ended)" : "");
    }
    std::vector<std::string> argv = {zan_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    zan_process_ = std::make_unique<ChildProcess>(
        argv,
        environmentWith({"DISPLAY=" + server_->display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                         "ASAN_OPTIONS=detect_leaks=0"},
                        {"WAYLAND_DISPLAY"}),
        std::string{}, directory_ + "/zan.err");
    window_ = findWindow(*findProgram("xdotool"), server_->display(), seconds(30),
                         [this] { return !zan_process_->status(); });
    if (!window_.empty()) return ::testing::AssertionSuccess();
    const auto status = zan_process_->status();
    return ::testing::AssertionFailure() << "no window of zan appeared on " << server_->display() << "; zan "
                                         << (status ? "ended with " + std::to_string(*status) : "still runs")
                                         << " and said: " << readFile(directory_ + "/zan.err");
  }

  static std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::string x(const std::vector<std::string>& command) {
    return runCapturing(command, xClientEnvironment(server_->display())).output;
  }

  Geometry geometry() {
    std::map<std::string, int> values;
    std::istringstream lines(x({*findProgram("xdotool"), "getwindowgeometry", "--shell", window_}));
    for (std::string line; std::getline(lines, line);) {
      const auto equals = line.find('=');
      if (equals != std::string::npos) values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
    return {values["WIDTH"], values["HEIGHT"]};
  }

  // Waits until the window is `wanted` large; its size then (or at the deadline).
  Geometry awaitGeometry(Geometry wanted) {
    const auto deadline = Clock::now() + seconds(10);
    Geometry now = geometry();
    while ((now.width != wanted.width || now.height != wanted.height) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      now = geometry();
    }
    return now;
  }

  std::optional<RgbImage> screenshot() {
    return decodePng(x({*findProgram("import"), "-window", window_, "png:-"}));
  }

  // Screenshots until one for which `done` holds (the window draws after its size is right), or
  // until a deadline; the last one taken.
  std::optional<RgbImage> awaitScreenshot(const std::function<bool(const RgbImage&)>& done) {
    const auto deadline = Clock::now() + seconds(30);
    std::optional<RgbImage> shot = screenshot();
    while ((!shot || !done(*shot)) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      shot = screenshot();
    }
    return shot;
  }

  // Waits until the window manager has made `ready`, once it has taken the screen; false if it never
  // does.
  bool awaitWindowManager(const std::string& ready) {
    const auto deadline = Clock::now() + seconds(30);
    while (Clock::now() < deadline && !manager_->status()) {
      if (::access(ready.c_str(), F_OK) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The part of `image` at `left`, `top`, `width` x `height`.
  static RgbImage crop(const RgbImage& image, int left, int top, int width, int height) {
    RgbImage part{width, height, {}};
    for (int y = top; y < top + height; ++y) {
      const auto row = image.rgb.begin() + (static_cast<long>(y) * image.width + left) * 3;
      part.rgb.insert(part.rgb.end(), row, row + width * 3);
    }
    return part;
  }

  std::string zan_;
  ScratchDirectory scratch_{"zan-window"};
  std::string directory_;
  std::optional<RgbImage> intro_;
  std::unique_ptr<VirtualDisplay> server_;
  std::unique_ptr<ChildProcess> manager_;
  std::unique_ptr<ChildProcess> zan_process_;
  std::string window_;
};

TEST_F(WindowSizeTest, OpensAtTheLargestWholeScaleTheScreenHasRoomForAndKeepsItsMinimum) {
  struct Case {
    int width;
    int height;
    int scale;
  };
  for (const Case& c : {Case{1600, 1200, 2}, Case{2560, 1600, 3}, Case{3840, 2160, 4}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    ASSERT_TRUE(start(c.width, c.height));
    const Geometry opened = awaitGeometry({640 * c.scale, 480 * c.scale});
    EXPECT_EQ(opened.width, 640 * c.scale);
    EXPECT_EQ(opened.height, 480 * c.scale);
    EXPECT_NE(x({*findProgram("xprop"), "-id", window_, "WM_NORMAL_HINTS"})
                  .find("program specified minimum size: 640 by 480"),
              std::string::npos);
    const auto shot = awaitScreenshot(
        [&](const RgbImage& image) { return compareScaled(*intro_, image, c.scale).count == 0; });
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(compareScaled(*intro_, *shot, c.scale).count, 0);
  }
}

TEST_F(WindowSizeTest, ScaleAndFullScreenAreTakenFromTheCommandLine) {
  ASSERT_TRUE(start(1600, 1200, {"--scale", "1"}));
  EXPECT_EQ(awaitGeometry({640, 480}).width, 640);
  ASSERT_TRUE(start(2560, 1600, {"--scale=2"}));
  EXPECT_EQ(awaitGeometry({1280, 960}).width, 1280);
  // Full screen on 1600 x 1200: the picture at twice its size in the middle, black around it.
  ASSERT_TRUE(start(1600, 1200, {"--fullscreen"}));
  const Geometry full = awaitGeometry({1600, 1200});
  ASSERT_EQ(full.width, 1600);
  ASSERT_EQ(full.height, 1200);
  const auto shot = awaitScreenshot([&](const RgbImage& image) {
    return image.width == 1600 && image.height == 1200 &&
           compareScaled(*intro_, crop(image, 160, 120, 1280, 960), 2).count == 0;
  });
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(shot->width, 1600);
  ASSERT_EQ(shot->height, 1200);
  EXPECT_EQ(compareScaled(*intro_, crop(*shot, 160, 120, 1280, 960), 2).count, 0);
  EXPECT_EQ(shot->pixel(100, 100), 0u);
}

TEST_F(WindowSizeTest, AWindowOfAnyOtherSizeShowsThePictureCrispAndCentredOrFilled) {
  for (const bool fill : {false, true}) {
    SCOPED_TRACE(fill ? "--scale fill" : "the default");
    ASSERT_TRUE(
        start(1600, 1200, fill ? std::vector<std::string>{"--scale", "fill"} : std::vector<std::string>{}));
    x({*findProgram("xdotool"), "windowsize", "--sync", window_, "1000", "700"});
    ASSERT_EQ(awaitGeometry({1000, 700}).width, 1000);
    // Where anything but black is drawn.
    struct Drawn {
      int left, right, top, bottom;
    };
    const auto drawn = [](const RgbImage& shot) {
      Drawn box{shot.width, -1, shot.height, -1};
      for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
          if (shot.pixel(x, y) == 0) continue;
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x);
          box.top = std::min(box.top, y);
          box.bottom = std::max(box.bottom, y);
        }
      }
      return box;
    };
    // 933 x 700 in the middle: everything drawn lies in it and reaches near its edges.
    const auto filled = [](const Drawn& box) {
      return box.left >= 33 && box.right <= 33 + 933 - 1 && box.left < 33 + 40 && box.right > 33 + 933 - 40 &&
             box.bottom - box.top > 700 - 80;
    };
    // Once the size, centred: exactly the headless picture at 180, 110.
    const auto centred = [this](const RgbImage& shot, const Drawn& box) {
      return compareScaled(*intro_, crop(shot, 180, 110, 640, 480), 1).count == 0 && box.left >= 180 &&
             box.right <= 180 + 639;
    };
    const auto shot = awaitScreenshot([&](const RgbImage& image) {
      if (image.width != 1000 || image.height != 700) return false;
      return fill ? filled(drawn(image)) : centred(image, drawn(image));
    });
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, 1000);
    ASSERT_EQ(shot->height, 700);
    const Drawn box = drawn(*shot);
    if (fill) {
      EXPECT_GE(box.left, 33);
      EXPECT_LE(box.right, 33 + 933 - 1);
      EXPECT_LT(box.left, 33 + 40);
      EXPECT_GT(box.right, 33 + 933 - 40);
      EXPECT_GT(box.bottom - box.top, 700 - 80);
    } else {
      EXPECT_EQ(compareScaled(*intro_, crop(*shot, 180, 110, 640, 480), 1).count, 0);
      EXPECT_GE(box.left, 180);
      EXPECT_LE(box.right, 180 + 639);
    }
  }
}

}  // namespace
}  // namespace zan::testing::window
