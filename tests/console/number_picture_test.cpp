// The number picture: grouping, the sign before the first digit, right alignment and the "%" mark.
#include "console/number_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace zan::console {
namespace {

// Holds a table of int32 figures against their exact text. Up to 11 characters, commas and minus
// included, are right-aligned in 11 columns; a longer text comes out whole behind a "%". So
// -99,999,999 just fills the field, while -100,000,000 needs 12 characters and is marked.
TEST(NumberPictureTest, FieldTexts) {
  struct Case {
    int32_t figure;
    std::string text;
  };
  const Case cases[] = {
      {0, "          0"},
      {7, "          7"},
      {-7, "         -7"},
      {-1, "         -1"},
      {999, "        999"},
      {1'000, "      1,000"},
      {1'234, "      1,234"},
      {-1'234, "     -1,234"},
      {-999, "       -999"},
      {100'000, "    100,000"},
      {1'000'000, "  1,000,000"},
      {-999'999, "   -999,999"},
      {1'234'567, "  1,234,567"},
      {99'999'999, " 99,999,999"},
      {-99'999'999, "-99,999,999"},
      {999'999'999, "999,999,999"},
      {1'000'000'000, "%1,000,000,000"},
      {1'234'567'890, "%1,234,567,890"},
      {-100'000'000, "%-100,000,000"},
      {-999'999'999, "%-999,999,999"},
      {-1'000'000'000, "%-1,000,000,000"},
      {std::numeric_limits<int32_t>::max(), "%2,147,483,647"},
      {std::numeric_limits<int32_t>::min(), "%-2,147,483,648"},
  };
  // The streamed figure tells the rows apart in a failure, since they all share this line.
  for (const Case& c : cases) EXPECT_EQ(formatFigure(c.figure), c.text) << c.figure;
}

}  // namespace
}  // namespace zan::console
