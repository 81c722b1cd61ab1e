// What the probe's answers tell: the block shapes the cells are drawn with, as the command
// line, the environment and the answers choose them; and sizes no terminal can have, not believed.
#include "platform/term/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term/cell_classifier.h"
#include "platform/term/key_decoder.h"

namespace zan::platform::term {
namespace {

// Each row gives chooseBlockShapes a request, an identity and the answers, and names the shapes
// expected back. The rows pin an order: a request wins over everything, so quadrants asked for in
// kitty stay quadrants although the kitty graphics answered; the Linux console gets half blocks;
// otherwise one sign of a terminal that draws sextants is enough. For VTE the version decides:
// 7600 and 8003 give sextants, 7402 does not, and 7600x counts as no version at all.
TEST(TermBlockShapesChoice, SextantsOnlyWhereTheTerminalDrawsThemItself) {
  TerminalAnswers kittyGraphics;
  kittyGraphics.deviceAttributes = true;
  kittyGraphics.kittyGraphics = true;
  TerminalAnswers plain;
  plain.deviceAttributes = true;
  plain.sixel = true;
  const auto identity = [](std::string term, std::string program, std::string vte, bool kittyWindow = false,
                           bool console = false) {
    return TerminalIdentity{std::move(term), std::move(program), std::move(vte), kittyWindow, console};
  };
  // A requested value of std::nullopt stands for a command line that asks for nothing, which
  // leaves the choice to the identity and the answers.
  const struct {
    const char* what;
    std::optional<BlockShapes> requested;
    TerminalIdentity identity;
    TerminalAnswers answers;
    BlockShapes expected;
  } cases[] = {
      {"xterm", std::nullopt, identity("xterm-256color", "", ""), plain, BlockShapes::Quadrants},
      {"an unknown terminal", std::nullopt, identity("", "", ""), TerminalAnswers{}, BlockShapes::Quadrants},
      {"kitty by its TERM", std::nullopt, identity("xterm-kitty", "", ""), plain, BlockShapes::Sextants},
      {"kitty by its window", std::nullopt, identity("tmux-256color", "tmux", "", true), plain,
       BlockShapes::Sextants},
      {"foot", std::nullopt, identity("foot", "", ""), plain, BlockShapes::Sextants},
      {"foot's fuller entry", std::nullopt, identity("foot-extra", "", ""), plain, BlockShapes::Sextants},
      {"WezTerm", std::nullopt, identity("xterm-256color", "WezTerm", ""), plain, BlockShapes::Sextants},
      {"Ghostty", std::nullopt, identity("xterm-ghostty", "ghostty", ""), plain, BlockShapes::Sextants},
      {"VTE 0.76", std::nullopt, identity("xterm-256color", "", "7600"), plain, BlockShapes::Sextants},
      {"a later VTE", std::nullopt, identity("xterm-256color", "", "8003"), plain, BlockShapes::Sextants},
      {"VTE 0.74", std::nullopt, identity("xterm-256color", "", "7402"), plain, BlockShapes::Quadrants},
      {"a VTE_VERSION that is no number", std::nullopt, identity("xterm-256color", "", "7600x"), plain,
       BlockShapes::Quadrants},
      {"another TERM_PROGRAM", std::nullopt, identity("xterm-256color", "Apple_Terminal", ""), plain,
       BlockShapes::Quadrants},
      {"the kitty graphics answered", std::nullopt, identity("xterm-256color", "", ""), kittyGraphics,
       BlockShapes::Sextants},
      {"the Linux console", std::nullopt, identity("linux", "", "", false, true), plain,
       BlockShapes::HalfBlocks},
      {"sextants asked for in xterm", BlockShapes::Sextants, identity("xterm", "", ""), plain,
       BlockShapes::Sextants},
      {"quadrants asked for in kitty", BlockShapes::Quadrants, identity("xterm-kitty", "", ""), kittyGraphics,
       BlockShapes::Quadrants},
      {"halves asked for on the console", BlockShapes::UpperLowerHalves,
       identity("linux", "", "", false, true), plain, BlockShapes::UpperLowerHalves},
  };
  for (const auto& c : cases)
    EXPECT_EQ(chooseBlockShapes(c.requested, c.identity, c.answers), c.expected) << c.what;
}

// Runs raw reply bytes through the real decoder and folds every reply it collected, in order, into
// one TerminalAnswers. Several replies in one string therefore add up, as in the row with both a
// cell and an area size.
TerminalAnswers answersTo(const std::string& replies) {
  KeyDecoder decoder;
  // Replies must not surface as key presses, so feeding them has to yield no keys; they are
  // fetched separately with takeReplies.
  EXPECT_TRUE(decoder.feed(replies).empty());
  TerminalAnswers answers;
  for (const TerminalReply& reply : decoder.takeReplies()) noteReply(reply, answers);
  return answers;
}

// The replies give height before width: 6;16;8 is a cell 8 wide and 16 high, 4;480;640 an area 640
// wide and 480 high. The rows sit on both sides of the limits, 512 for a cell side and 65535 for
// an area side. A size is refused as a whole: 6;513;8 leaves the width at 0 too, although 8 alone
// would pass.
TEST(TermTerminalAnswersTest, OnlyCellAndAreaSizesATerminalCanHaveAreTaken) {
  struct Case {
    std::string what;
    std::string replies;
    // Width comes first here, the reverse of the reply strings; 0 means that no size was taken.
    int cellWidthPx, cellHeightPx, areaWidthPx, areaHeightPx;
  };
  const std::vector<Case> cases = {
      {"a usual cell and area", "\x1b[6;16;8t\x1b[4;480;640t", 8, 16, 640, 480},
      {"the largest cell", "\x1b[6;512;512t", 512, 512, 0, 0},
      {"a cell of 0", "\x1b[6;0;0t", 0, 0, 0, 0},
      {"a cell 0 wide", "\x1b[6;16;0t", 0, 0, 0, 0},
      {"a cell past the largest", "\x1b[6;513;8t", 0, 0, 0, 0},
      {"a cell 1 wide and 99,999,999 high", "\x1b[6;99999999;1t", 0, 0, 0, 0},
      {"the largest area", "\x1b[4;65535;65535t", 0, 0, 65535, 65535},
      {"an area past it", "\x1b[4;65536;640t", 0, 0, 0, 0},
      {"an area of 0", "\x1b[4;0;0t", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TerminalAnswers answers = answersTo(c.replies);
    EXPECT_EQ(answers.cellWidthPx, c.cellWidthPx);
    EXPECT_EQ(answers.cellHeightPx, c.cellHeightPx);
    EXPECT_EQ(answers.areaWidthPx, c.areaWidthPx);
    EXPECT_EQ(answers.areaHeightPx, c.areaHeightPx);
  }
}

// With no cell size told, the cell is the area divided by the columns and rows: 640 / 80 = 8 and
// 480 / 30 = 16. An area of 40 x 20 gives less than a pixel a cell, and 65535 / 80 = 819 is past
// the 512 limit, so both areas go back to 0. Zero columns and rows must be handled before any
// division. The last row shows that dropping the area leaves a told cell size alone.
TEST(TermTerminalAnswersTest, AnAreaWhoseCellsNoTerminalHasIsDropped) {
  struct Case {
    std::string what;
    TerminalGeometry geometry;
    TerminalGeometry completed;
  };
  const std::vector<Case> cases = {
      {"cells of 8 x 16", {80, 30, 640, 480, 0, 0}, {80, 30, 640, 480, 8, 16}},
      {"cells under a pixel", {80, 30, 40, 20, 0, 0}, {80, 30, 0, 0, 0, 0}},
      {"cells past the largest", {80, 30, 65535, 65535, 0, 0}, {80, 30, 0, 0, 0, 0}},
      {"no cells to divide by", {0, 0, 640, 480, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"a told cell is kept", {80, 30, 40, 20, 10, 20}, {80, 30, 0, 0, 10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // completeCellSize changes its argument in place, so it works on a copy of the constant row.
    TerminalGeometry geometry = c.geometry;
    completeCellSize(geometry);
    EXPECT_EQ(geometry.areaWidthPx, c.completed.areaWidthPx);
    EXPECT_EQ(geometry.areaHeightPx, c.completed.areaHeightPx);
    EXPECT_EQ(geometry.cellWidthPx, c.completed.cellWidthPx);
    EXPECT_EQ(geometry.cellHeightPx, c.completed.cellHeightPx);
  }
}

}  // namespace
}  // namespace zan::platform::term
