// The report: title columns, the exact bytes through a channel, the rows on the screen, the clamp of
// the tanks needed, and names too long for the title column.
#include "calculator/report.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "console/display.h"
#include "tests/calculator/memory_channels.h"
#include "tests/support/fake_host.h"
#include "tests/support/northland.h"
#include "tests/support/northland_figures.h"

namespace zan::calculator {
namespace {

// The labels of lines 2 to 26, in report order; "" for the empty line.
const std::vector<std::string> kLabels = {
    "Networth -",
    "Real Net Worth -",
    "Regions -",
    "Soldiers -",
    "Soldiers Net Worth -",
    "Commanders -",
    "Commanders Net Worth -",
    "Jets -",
    "Jets Net Worth -",
    "Carriers -",
    "Carriers Net Worth -",
    "Missile Bases -",
    "Missile Base Net Worth -",
    "Tanks -",
    "Tank Net Worth -",
    "After Computations, Leftover Net Worth -",
    "",
    "Missile Base Defense Value -",
    "Soldiers Defense Value -",
    "Tanks Defense Value -",
    "Total Defense Value -",
    "Maximum Number of Tanks Available -",
    "Maximum Left Over Defensive Points -",
    "Maximum Total Defense Points -",
    "Number Of Tanks Needed For 100% Success -",
};

// The lines of a channel's bytes, each of which must end in 13, 10.
std::vector<std::string> splitLines(const std::string& bytes) {
  // Empty lines are kept, because the report has one between its two blocks and the tests index by
  // position. Bytes without a final line end are reported as a failure and dropped.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "bytes after the last line end: " << bytes.substr(start);
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A name of `length` letters that shows where it was cut.
std::string nameOfLength(size_t length) {
  std::string name;
  for (size_t i = 0; i < length; ++i) name += static_cast<char>('A' + i % 26);
  return name;
}

// The record is taken by non-const reference because writing the report clamps tanksNeeded in it.
std::string written(EmpireFigures& figures) {
  testing::MemoryChannels channels;
  writeReport(channels, 1, figures);
  // The count is checked before the lookup below, since indexing the map would itself add an entry
  // for channel 1.
  EXPECT_EQ(channels.bytes.size(), 1u) << "wrote to a channel other than 1";
  return channels.bytes[1];
}

// The column is 40 less half the length, with halves going to the even number: 9 letters give 40 -
// 4 = 36 and 11 give 40 - 6 = 34. From 79 letters on the result is zero or negative. It is
// returned as it is, and the writers have to cope with it.
TEST(ReportTest, TitleColumnsByNameLength) {
  struct Case {
    size_t length;
    int32_t column;
  };
  const Case cases[] = {{0, 40}, {1, 40},  {2, 39},  {3, 38},  {4, 38},  {5, 38},   {7, 36},
                        {9, 36}, {10, 35}, {11, 34}, {77, 2},  {78, 1},  {79, 0},   {80, 0},
                        {81, 0}, {82, -1}, {83, -2}, {85, -2}, {90, -5}, {255, -88}};
  for (const Case c : cases) EXPECT_EQ(titleColumn(c.length), c.column) << "length " << c.length;
}

TEST(ReportTest, NorthlandThroughAChannelIsExactly850Bytes) {
  std::string expected = std::string(36, ' ') + "Northland\r\n";
  for (const std::string& line : testing::northlandFigureLines()) expected += line + "\r\n";
  // Checks the expected text first, so that a mistake in the shared figure lines isn't taken for
  // one in the report.
  ASSERT_EQ(expected.size(), 850u);

  EmpireFigures figures = testing::northlandFigures();
  EXPECT_EQ(written(figures), expected);
}

// A number other than the usual 1 shows that the channel is passed through and not fixed inside.
TEST(ReportTest, WritesToTheChannelItIsGiven) {
  testing::MemoryChannels channels;
  EmpireFigures figures = testing::northlandFigures();
  writeReport(channels, 7, figures);
  ASSERT_EQ(channels.bytes.size(), 1u);
  EXPECT_EQ(channels.bytes.begin()->first, 7);
  EXPECT_EQ(channels.bytes[7].size(), 850u);
}

// On a channel the column is the number of blanks before the name: 78 letters get one blank, and
// from 79 on there are none. Long names are written in full without being cut at 80, and the
// figure lines after them stay the same.
TEST(ReportTest, ChannelTitleLines) {
  struct Case {
    std::string name;
    std::string line;
  };
  const Case cases[] = {
      {"", std::string(40, ' ')},
      {"Ab Cd efgh", std::string(35, ' ') + "Ab Cd efgh"},
      {nameOfLength(78), " " + nameOfLength(78)},
      {nameOfLength(79), nameOfLength(79)},
      {nameOfLength(90), nameOfLength(90)},
      {nameOfLength(255), nameOfLength(255)},
  };
  for (const Case& c : cases) {
    EmpireFigures figures = testing::northlandFigures();
    figures.empireName = c.name;
    const std::vector<std::string> lines = splitLines(written(figures));
    ASSERT_EQ(lines.size(), 26u) << "name of " << c.name.size();
    EXPECT_EQ(lines[0], c.line) << "name of " << c.name.size();
    EXPECT_EQ(lines[1], testing::northlandFigureLines()[0]) << "name of " << c.name.size();
  }
}

TEST(ReportTest, AllZeroFiguresShowALoneZeroBehindEachLabel) {
  EmpireFigures figures;
  const std::vector<std::string> lines = splitLines(written(figures));
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[0], std::string(40, ' '));
  // Each number is right-aligned in eleven characters, so a zero has ten blanks before it. The
  // title takes index 0, which shifts the labels by one, and the message counts lines from 1.
  for (size_t i = 0; i < kLabels.size(); ++i) {
    const std::string expected = kLabels[i].empty() ? "" : kLabels[i] + "          0";
    EXPECT_EQ(lines[i + 1], expected) << "line " << i + 2;
  }
}

// Only the tanks needed are clamped; the other negative figures are printed with their sign. The
// zero is also stored in the caller's record, so the figure shown and the figure kept agree.
TEST(ReportTest, NegativeTanksNeededIsReportedAndKeptAsZero) {
  EmpireFigures figures;
  figures.empireName = "Southland";
  figures.netWorth = 1'000;
  figures.regions = 100;
  figures.realNetWorth = -4'000;
  figures.leftoverNetWorth = -4'000;
  figures.maxTanksAvailable = -800;
  figures.maxLeftoverDefensePoints = -3'200;
  figures.maxTotalDefensePoints = -3'200;
  figures.tanksNeeded = -800;

  const std::vector<std::string> lines = splitLines(written(figures));
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[2], "Real Net Worth -     -4,000");
  EXPECT_EQ(lines[22], "Maximum Number of Tanks Available -       -800");
  EXPECT_EQ(lines[25], "Number Of Tanks Needed For 100% Success -          0");
  EXPECT_EQ(figures.tanksNeeded, 0);

  // The first report left a zero here, so the negative value is put back to test the drawing on
  // its own.
  figures.tanksNeeded = -800;
  testing::FakeHost host;
  console::Display display(host);
  drawReport(display, figures);
  EXPECT_EQ(figures.tanksNeeded, 0);
  std::string row26;
  // The label takes 41 columns and the number 11, which makes 52.
  for (int column = 1; column <= 52; ++column) row26 += static_cast<char>(display.character(26, column));
  EXPECT_EQ(row26, "Number Of Tanks Needed For 100% Success -          0");
}

// A number too wide for its eleven characters isn't cut. It is printed in full after a percent
// sign: 1,000,000,000 needs thirteen. The lowest tanks needed never gets that far, as it is
// clamped first.
TEST(ReportTest, WideFiguresWidenTheirLines) {
  EmpireFigures figures = testing::northlandFigures();
  figures.netWorth = 1'000'000'000;
  figures.tanksNeeded = -2'147'483'647 - 1;
  figures.maxTotalDefensePoints = -2'147'483'647 - 1;
  const std::vector<std::string> lines = splitLines(written(figures));
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[1], "Networth -%1,000,000,000");
  EXPECT_EQ(lines[24], "Maximum Total Defense Points -%-2,147,483,648");
  EXPECT_EQ(lines[25], "Number Of Tanks Needed For 100% Success -          0");
}

// Draws on a display backed by a fake host and reads the text grid back. The host is declared
// before the display, which is constructed from it.
class DrawReportTest : public ::testing::Test {
 protected:
  // Row `row` of the text grid, all 80 cells.
  std::string row(int row) const {
    std::string text;
    for (int column = 1; column <= console::Display::kColumns; ++column) {
      text += static_cast<char>(display.character(row, column));
    }
    return text;
  }
  // The text may have at most 80 characters, because the subtraction is unsigned.
  static std::string padded(const std::string& text) {
    return text + std::string(static_cast<size_t>(console::Display::kColumns) - text.size(), ' ');
  }
  // Rows 2 to 26 show the Northland figure lines from column 1, and the cursor waits on row 27.
  void expectFigureRows() const {
    for (size_t i = 0; i < testing::northlandFigureLines().size(); ++i) {
      const int r = static_cast<int>(i) + 2;
      EXPECT_EQ(row(r), padded(testing::northlandFigureLines()[i])) << "row " << r;
    }
    EXPECT_EQ(display.cursorRow(), 27);
    EXPECT_EQ(display.cursorColumn(), 1);
  }

  testing::FakeHost host;
  console::Display display{host};
};

// Screen columns count from 1, so a title at column 36 has 35 blanks before it, one fewer than on
// a channel.
TEST_F(DrawReportTest, NorthlandOnRowsOneToTwentySix) {
  display.setMode();
  EmpireFigures figures = testing::northlandFigures();
  drawReport(display, figures);
  EXPECT_EQ(row(1), padded(std::string(35, ' ') + "Northland"));
  expectFigureRows();
  for (int r = 27; r <= console::Display::kRows; ++r) EXPECT_EQ(row(r), padded("")) << "row " << r;
  // A positive count passes through the clamp unchanged.
  EXPECT_EQ(figures.tanksNeeded, 199'224);
}

// Columns below 1 are drawn from column 1, and whatever goes past column 80 is dropped. It must
// not run on into row 2, where the figures start.
TEST_F(DrawReportTest, TitlePlacementByNameLength) {
  struct Case {
    size_t length;
    int column;          // where the title starts
    size_t shownLength;  // how much of it row 1 shows
  };
  const Case cases[] = {{0, 40, 0},  {1, 40, 1},  {9, 36, 9},  {10, 35, 10}, {77, 2, 77}, {78, 1, 78},
                        {79, 1, 79}, {80, 1, 80}, {81, 1, 80}, {90, 1, 80},  {255, 1, 80}};
  for (const Case c : cases) {
    // Each pass starts from a cleared screen, so that no part of the previous title can be left
    // over.
    display.setMode();
    EmpireFigures figures = testing::northlandFigures();
    figures.empireName = nameOfLength(c.length);
    drawReport(display, figures);
    const std::string expected =
        std::string(static_cast<size_t>(c.column - 1), ' ') + figures.empireName.substr(0, c.shownLength);
    EXPECT_EQ(row(1), padded(expected)) << "name of " << c.length;
    expectFigureRows();
    EXPECT_EQ(figures.empireName.size(), c.length) << "the record keeps the whole name";
  }
}

}  // namespace
}  // namespace zan::calculator
