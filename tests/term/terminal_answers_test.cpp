// The probe's replies: sizes no terminal can have are not believed.
#include "platform/term/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term/key_decoder.h"

namespace zan::platform::term {
namespace {

TerminalAnswers answersTo(const std::string& replies) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed(replies).empty());
  TerminalAnswers answers;
  for (const TerminalReply& reply : decoder.takeReplies()) noteReply(reply, answers);
  return answers;
}

TEST(TermTerminalAnswersTest, OnlyCellAndAreaSizesATerminalCanHaveAreTaken) {
  struct Case {
    std::string what;
    std::string replies;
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
