// The backdrop against a model of it built from the generator's states in integers: the lines it
// names, the rejected attempts, the colour it leaves, and the pictures of successive backdrops.
#include "calculator/backdrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "console/display.h"
#include "console/line_drawing.h"
#include "console/random_generator.h"
#include "tests/support/fake_host.h"

namespace zan::calculator {
namespace {

// The five values drawn for one line, whether it is then kept or dropped.
struct Attempt {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0, color = 0;
  friend bool operator==(const Attempt&, const Attempt&) = default;
};

// Lets a failed comparison print the line's numbers.
std::ostream& operator<<(std::ostream& out, const Attempt& a) {
  return out << "(" << a.x1 << "," << a.y1 << ")-(" << a.x2 << "," << a.y2 << ") colour " << a.color;
}

// One backdrop worked out from the states alone: a value scaled by n and rounded down is
// (state × n) div 2^24.
struct ModelBackdrop {
  std::vector<Attempt> lines;
  // Runs in step with `lines`: entry i holds what was dropped between line i - 1 and line i.
  std::vector<std::vector<Attempt>> rejectedBefore;  // the attempts dropped before each line
  int values = 0;
};

// Advances the caller's generator exactly as far as one backdrop does, so calling it again with
// the same generator models the next backdrop.
ModelBackdrop modelBackdrop(console::RandomGenerator& generator) {
  ModelBackdrop model;
  std::vector<Attempt> rejected;
  // Uses the state after the step and ignores nextRandom's own result, which keeps floating point
  // out of the model. The 64-bit `n` makes the product 64 bits wide too. A state of 8388608 (half
  // of 2^24) with n = 640 gives 320.
  const auto scaled = [&](uint64_t n) {
    generator.nextRandom();
    ++model.values;
    return static_cast<int>((generator.state() * n) >> 24);
  };
  // Counts kept lines only, so dropped attempts make the loop longer and use up more values.
  while (model.lines.size() < 100) {
    Attempt a;
    // The order of these five calls is part of the model: each takes the next state, so swapping
    // two would change the line.
    a.x1 = scaled(640);
    a.y1 = scaled(480);
    a.x2 = scaled(640);
    a.y2 = scaled(480);
    a.color = scaled(15);
    // The colour is drawn last, so a dropped attempt has already used all five values. scaled(15)
    // gives 0 to 14, which leaves 15 out without a test here.
    if (a.color == 0 || a.color == 8) {
      rejected.push_back(a);
      continue;
    }
    model.lines.push_back(a);
    model.rejectedBefore.push_back(rejected);
    rejected.clear();
  }
  return model;
}

size_t rejectedCount(const ModelBackdrop& model) {
  size_t count = 0;
  for (const auto& r : model.rejectedBefore) count += r.size();
  return count;
}

// Returns a copy, so a picture can still be compared after the display has been drawn on again.
std::vector<uint8_t> rasterOf(console::Display& display) {
  return {display.raster(), display.raster() + console::Display::kWidth * console::Display::kHeight};
}

// The model's lines drawn on a display of their own.
std::vector<uint8_t> modelPicture(const ModelBackdrop& model) {
  // Drawn through the same Graphics as the code under test, so a difference in the pictures points
  // to the lines, colours or clearing, not to how a line is rasterised.
  testing::FakeHost host;
  console::Display display(host);
  console::Graphics graphics(display);
  for (const Attempt& a : model.lines) {
    display.setColor(a.color);
    graphics.drawLine(static_cast<float>(a.x1), static_cast<float>(a.y1), static_cast<float>(a.x2),
                      static_cast<float>(a.y2));
  }
  return rasterOf(display);
}

class BackdropTest : public ::testing::Test {
 protected:
  // The order of the members matters: the display is built on the host and the graphics on the
  // display.
  testing::FakeHost host_;
  console::Display display_{host_};
  console::Graphics graphics_{display_};
  console::RandomGenerator generator_;
};

TEST_F(BackdropTest, TheFirstBackdropOfEveryRun) {
  console::RandomGenerator modelGenerator;
  const ModelBackdrop model = modelBackdrop(modelGenerator);
  // Fixed numbers pin down the model itself before it is used to judge drawBackdrop.
  EXPECT_EQ(model.lines[0], (Attempt{451, 256, 370, 138, 4}));
  EXPECT_EQ(model.lines[1], (Attempt{495, 6, 486, 390, 10}));
  EXPECT_EQ(model.lines[2], (Attempt{29, 198, 552, 379, 5}));
  EXPECT_EQ(model.lines[3], (Attempt{615, 418, 35, 455, 5}));
  EXPECT_EQ(model.lines[7], (Attempt{189, 183, 192, 455, 14}));
  // Stops the test here if the count differs, since the next lines index all three entries.
  ASSERT_EQ(model.rejectedBefore[7].size(), 3u);
  EXPECT_EQ(model.rejectedBefore[7][0].color, 8);
  EXPECT_EQ(model.rejectedBefore[7][1].color, 8);
  EXPECT_EQ(model.rejectedBefore[7][2].color, 0);
  EXPECT_EQ(model.lines[99], (Attempt{581, 453, 418, 6, 9}));
  EXPECT_EQ(rejectedCount(model), 11u);
  // 100 kept and 11 dropped attempts of five values each: 111 × 5 = 555.
  EXPECT_EQ(model.values, 555);

  // Leaves a colour, a cursor position and text behind, so that the checks below show the backdrop
  // replaces all three.
  display_.setColor(2);
  display_.placeCursor(12, 40);
  display_.write("old text");
  drawBackdrop(display_, graphics_, generator_);

  EXPECT_EQ(rasterOf(display_), modelPicture(model));
  EXPECT_EQ(generator_.state(), modelGenerator.state()) << "555 values taken";
  EXPECT_EQ(display_.currentColor(), 9);
  EXPECT_EQ(graphics_.lastPoint(), (console::GraphicsPoint{418, 6}));
  EXPECT_EQ(display_.cursorRow(), 1);
  EXPECT_EQ(display_.cursorColumn(), 1);
  EXPECT_EQ(display_.character(12, 40), ' ');
  // The last line is drawn over everything before it, so it shows whole in colour 9.
  EXPECT_EQ(display_.pixel(581, 453), 9);
  EXPECT_EQ(display_.pixel(418, 6), 9);
}

// Colour 8 is kept out by dropping attempts and 15 by the range of the scaling; three backdrops in
// a row give both more chances to show up.
TEST_F(BackdropTest, NoLineIsDarkGreyOrWhite) {
  for (int backdrop = 1; backdrop <= 3; ++backdrop) {
    drawBackdrop(display_, graphics_, generator_);
    const std::vector<uint8_t> raster = rasterOf(display_);
    for (const uint8_t color : {8, 15}) {
      // The braces turn the byte into an int, so the message shows a number and not a character.
      EXPECT_EQ(std::count(raster.begin(), raster.end(), color), 0)
          << "backdrop " << backdrop << ", colour " << int{color};
    }
  }
}

TEST_F(BackdropTest, LaterBackdropsContinueTheSequence) {
  console::RandomGenerator modelGenerator;
  // Called only to move the generator past the first backdrop; its result is not needed.
  modelBackdrop(modelGenerator);
  const ModelBackdrop second = modelBackdrop(modelGenerator);
  const ModelBackdrop third = modelBackdrop(modelGenerator);
  EXPECT_EQ(second.lines.front(), (Attempt{617, 4, 610, 35, 4}));
  EXPECT_EQ(second.lines.back(), (Attempt{405, 77, 580, 177, 12}));

  drawBackdrop(display_, graphics_, generator_);
  const std::vector<uint8_t> firstPicture = rasterOf(display_);
  drawBackdrop(display_, graphics_, generator_);
  const std::vector<uint8_t> secondPicture = rasterOf(display_);
  // The model draws on a fresh display while display_ still held the first backdrop, so equality
  // also shows that the old picture was cleared.
  EXPECT_EQ(secondPicture, modelPicture(second));
  EXPECT_EQ(display_.currentColor(), 12);
  drawBackdrop(display_, graphics_, generator_);
  const std::vector<uint8_t> thirdPicture = rasterOf(display_);
  EXPECT_EQ(thirdPicture, modelPicture(third));
  EXPECT_EQ(display_.currentColor(), third.lines.back().color);
  EXPECT_EQ(generator_.state(), modelGenerator.state());
  // Guards against a picture that never changes.
  EXPECT_NE(secondPicture, firstPicture);
  EXPECT_NE(thirdPicture, secondPicture);
}

// Start states whose values, scaled in single precision, would round up to the next whole number:
// a first x of 638 (not 639) and a second y of 46 (not 47).
TEST_F(BackdropTest, ScaledValuesAreRoundedDownExactly) {
  struct Case {
    uint32_t start;
    Attempt first;
  };
  // The second case's y2 of 46 is the fourth value drawn, so it also depends on the three steps
  // before it.
  for (const Case& c : {Case{7'552'782, {638, 372, 555, 124, 3}}, Case{12'238'141, {81, 204, 634, 46, 12}}}) {
    console::RandomGenerator modelGenerator(c.start);
    const ModelBackdrop model = modelBackdrop(modelGenerator);
    ASSERT_EQ(model.lines.front(), c.first);
    // Were an attempt dropped first, the line would no longer come from the first five values
    // after the start state.
    ASSERT_TRUE(model.rejectedBefore.front().empty());
    console::RandomGenerator generator(c.start);
    // Uses a generator with the case's own start state in place of the fixture's; the display is
    // shared, so the second case draws over the first one's picture.
    drawBackdrop(display_, graphics_, generator);
    EXPECT_EQ(rasterOf(display_), modelPicture(model)) << c.start;
  }
}

}  // namespace
}  // namespace zan::calculator
