// `zan --terminal` in a stock xterm with its default font, on a private X server: no cell of the
// screen may show the glyph xterm draws for a character its font lacks. That glyph is learnt from
// the same xterm, made to print characters no such font has.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/window_support.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::window {
namespace {

using std::chrono::seconds;

constexpr auto kStartTimeout = seconds(40);
constexpr auto kScreenTimeout = seconds(30);
constexpr int kColumns = 80;
constexpr int kRows = 30;
// The intro screen's lines and text cover more cells than this.
constexpr size_t kIntroDrawnCells = 1500;

// One cell's shape: which of its pixels differ from the colour most of them have.
using CellMask = std::vector<bool>;

CellMask maskOf(const RgbImage& shot, int column, int row, int cellWidthPx, int cellHeightPx) {
  std::map<uint32_t, int> counts;
  for (int y = 0; y < cellHeightPx; ++y) {
    for (int x = 0; x < cellWidthPx; ++x)
      ++counts[shot.pixel(column * cellWidthPx + x, row * cellHeightPx + y)];
  }
  uint32_t common = 0;
  int most = -1;
  for (const auto& [color, count] : counts) {
    if (count > most) {
      common = color;
      most = count;
    }
  }
  CellMask mask;
  for (int y = 0; y < cellHeightPx; ++y) {
    for (int x = 0; x < cellWidthPx; ++x) {
      mask.push_back(shot.pixel(column * cellWidthPx + x, row * cellHeightPx + y) != common);
    }
  }
  return mask;
}

class TerminalFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = missingPrograms({"Xvfb", "xdotool", "import", "xterm"});
    if (!missing.empty())
      GTEST_SKIP() << "needs Xvfb, xdotool, ImageMagick's import and xterm; missing: " << missing;
    zan_ = windowProgram();
    if (zan_.empty()) GTEST_SKIP() << "zan is not built";
    directory_ = scratch_.path();
    ASSERT_FALSE(directory_.empty()) << "no scratch directory";
    server_ = std::make_unique<VirtualDisplay>(*findProgram("Xvfb"), 1024, 768);
    ASSERT_FALSE(server_->display().empty()) << "no X server could be started on :40 to :79";
  }

  std::optional<RgbImage> screenshot(const std::string& window) {
    const Captured shot = runCapturing({*findProgram("import"), "-window", window, "png:-"},
                                       xClientEnvironment(server_->display()));
    if (shot.status != 0) return std::nullopt;
    return decodePng(shot.output);
  }

  // The window of a stock xterm of 80 × 30 cells running `program`, once at least `drawnCells` of its
  // cells are not of one colour and it has stopped changing: two screenshots alike with no byte
  // written between them.
  std::optional<RgbImage> settledXterm(const std::string& title, const std::vector<std::string>& program,
                                       size_t drawnCells) {
    const std::string log = directory_ + "/" + title + ".log";
    std::vector<std::string> argv = {*findProgram("xterm"),
                                     "-geometry",
                                     "80x30",
                                     "+sb",
                                     "-b",
                                     "0",
                                     "-title",
                                     title,
                                     "-l",
                                     "-lf",
                                     log,
                                     "-e"};
    argv.insert(argv.end(), program.begin(), program.end());
    // xterm's own defaults alone, and nothing in the environment that names another terminal.
    terminals_.push_back(std::make_unique<ChildProcess>(
        argv,
        environmentWith(
            {"DISPLAY=" + server_->display(), "LC_ALL=C.UTF-8", "XENVIRONMENT=/dev/null",
             "XUSERFILESEARCHPATH=/dev/null"},
            {"WAYLAND_DISPLAY", "TERM", "COLORTERM", "TERM_PROGRAM", "VTE_VERSION", "KITTY_WINDOW_ID"}),
        directory_ + "/" + title + ".out", directory_ + "/" + title + ".err"));
    ChildProcess& xterm = *terminals_.back();
    const std::string window = findWindow(
        *findProgram("xdotool"), server_->display(), kStartTimeout, [&xterm] { return !xterm.status(); },
        title);
    if (window.empty()) return std::nullopt;
    const auto deadline = Clock::now() + kScreenTimeout;
    std::optional<RgbImage> last;
    std::string lastLog;
    while (Clock::now() < deadline && !xterm.status()) {
      const std::string written = readFile(log);
      std::optional<RgbImage> shot = screenshot(window);
      if (!shot || shot->width < kColumns || shot->height < kRows) continue;
      const bool settled = last && last->rgb == shot->rgb && written == lastLog &&
                           cellsShowing(*shot, CellMask(maskSize(*shot), false)).size() <=
                               static_cast<size_t>(kColumns * kRows) - drawnCells;
      if (settled) return shot;
      last = std::move(shot);
      lastLog = written;
    }
    return std::nullopt;
  }

  static size_t maskSize(const RgbImage& shot) {
    return static_cast<size_t>(shot.width / kColumns * (shot.height / kRows));
  }

  // The cells of `shot` (80 × 30 from its corner) that show `glyph`, as "column,row".
  static std::vector<std::string> cellsShowing(const RgbImage& shot, const CellMask& glyph) {
    const int cellWidthPx = shot.width / kColumns;
    const int cellHeightPx = shot.height / kRows;
    std::vector<std::string> found;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        if (maskOf(shot, column, row, cellWidthPx, cellHeightPx) == glyph) {
          found.push_back(std::to_string(column) + "," + std::to_string(row));
        }
      }
    }
    return found;
  }

  // The glyph this xterm draws for a character its font lacks: two sextants, which must look alike.
  void learnMissingGlyph() {
    const auto shot = settledXterm(
        "missing", {"/bin/sh", "-c", "printf '\\360\\237\\254\\200 \\360\\237\\254\\273 A'; read line"}, 3);
    ASSERT_TRUE(shot.has_value()) << "the reference xterm showed nothing: "
                                  << readFile(directory_ + "/missing.err");
    ASSERT_EQ(shot->width % kColumns, 0) << shot->width;
    ASSERT_EQ(shot->height % kRows, 0) << shot->height;
    const int cellWidthPx = shot->width / kColumns;
    const int cellHeightPx = shot->height / kRows;
    missing_ = maskOf(*shot, 0, 0, cellWidthPx, cellHeightPx);
    ASSERT_EQ(maskOf(*shot, 2, 0, cellWidthPx, cellHeightPx), missing_)
        << "two characters the font lacks drawn differently: the font has sextants";
    ASSERT_TRUE(std::count(missing_.begin(), missing_.end(), true) > 0) << "the missing glyph is blank";
    ASSERT_NE(maskOf(*shot, 4, 0, cellWidthPx, cellHeightPx), missing_)
        << "a letter looks like the missing glyph";
  }

  std::string zan_;
  ScratchDirectory scratch_{"zan-terminal-fonts"};
  std::string directory_;
  std::unique_ptr<VirtualDisplay> server_;
  std::vector<std::unique_ptr<ChildProcess>> terminals_;
  CellMask missing_;
};

std::string listed(const std::vector<std::string>& cells) {
  std::string text;
  for (size_t i = 0; i < cells.size() && i < 10; ++i) text += " " + cells[i];
  return text + (cells.size() > 10 ? " …" : "");
}

// The intro screen, lines over nearly all of it: drawn with the sextants, which this font lacks,
// it shows the missing glyph in cell after cell; by default not once.
TEST_F(TerminalFontsTest, StockXtermShowsNoMissingGlyph) {
  ASSERT_NO_FATAL_FAILURE(learnMissingGlyph());
  const auto chosen = settledXterm("zan", {zan_, "--terminal"}, kIntroDrawnCells);
  ASSERT_TRUE(chosen.has_value()) << "zan's screen did not settle in xterm: "
                                  << readFile(directory_ + "/zan.err");
  const std::vector<std::string> boxes = cellsShowing(*chosen, missing_);
  EXPECT_TRUE(boxes.empty()) << boxes.size() << " cells show the missing glyph:" << listed(boxes);

  const auto sextants = settledXterm("sextants", {zan_, "--terminal", "--cells=sextants"}, kIntroDrawnCells);
  ASSERT_TRUE(sextants.has_value()) << "zan's screen did not settle in xterm";
  EXPECT_GT(cellsShowing(*sextants, missing_).size(), 100u) << "sextants asked for, yet no missing glyph";
}

}  // namespace
}  // namespace zan::testing::window
