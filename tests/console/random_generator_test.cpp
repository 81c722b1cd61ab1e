// The generator's fixed sequence, its full period and exact values, and rounding a real down.
#include "console/random_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zan::console {
namespace {

// Pins down a generator whose 24-bit state alone decides what follows, and the rounding that turns
// its values into whole numbers. Each nextRandom call advances the state and returns it divided by
// 2^24. A float carries 24 significant bits, so that quotient is exact and can be compared for
// equality.
constexpr float kTwoToThe24 = 16'777'216.0f;

TEST(RandomGeneratorTest, FirstStatesAndValuesFromTheStartState) {
  RandomGenerator generator;
  EXPECT_EQ(generator.state(), 327'680u);
  struct Step {
    uint32_t state;
    double value;
  };
  const std::array<Step, 6> steps = {{{11'837'123, 0.7055475},
                                      {8'949'370, 0.5334240},
                                      {9'722'709, 0.5795186},
                                      {4'858'052, 0.2895625},
                                      {5'065'847, 0.3019480},
                                      {12'997'982, 0.7747401}}};
  for (size_t i = 0; i < steps.size(); ++i) {
    const float value = generator.nextRandom();
    EXPECT_EQ(generator.state(), steps[i].state) << "step " << i + 1;
    EXPECT_EQ(value, static_cast<float>(steps[i].state) / kTwoToThe24) << "step " << i + 1;
    // The decimals in the table are rounded to seven places, so half a unit of the last place is
    // the tolerance.
    EXPECT_NEAR(value, steps[i].value, 0.5e-7) << "step " << i + 1;
  }
}

TEST(RandomGeneratorTest, ContinuesFromAGivenStateAndReducesItTo24Bits) {
  RandomGenerator generator(11'837'123);
  generator.nextRandom();
  EXPECT_EQ(generator.state(), 8'949'370u);
  // Only the low 24 bits are kept: 2^24 + 5 becomes 5.
  EXPECT_EQ(RandomGenerator(16'777'216u + 5).state(), 5u);
}

// Passing through every state once shows the modulus and step are right, and that each value is the
// state divided by 2^24: 0 is reached, 1 never is.
TEST(RandomGeneratorTest, PassesThroughAllStatesBeforeRepeating) {
  RandomGenerator generator;
  uint32_t steps = 0;
  bool sawZero = false;
  float largest = 0.0f;
  // The generator begins at kInitialState, so the check comes after the step. The bound on `steps`
  // ends the loop one step past a full period if the start state doesn't return.
  do {
    const float value = generator.nextRandom();
    ++steps;
    ASSERT_EQ(value, static_cast<float>(generator.state()) / kTwoToThe24);
    sawZero = sawZero || value == 0.0f;
    largest = std::max(largest, value);
  } while (generator.state() != RandomGenerator::kInitialState && steps <= RandomGenerator::kModulus);
  EXPECT_EQ(steps, RandomGenerator::kModulus);
  EXPECT_TRUE(sawZero);
  EXPECT_EQ(largest, 1.0f - 1.0f / kTwoToThe24);
}

TEST(FloorRealTest, RoundsTowardMinusInfinity) {
  struct Case {
    float x;
    float floor;
  };
  const float infinity = std::numeric_limits<float>::infinity();
  for (const Case& c : {Case{451.55f, 451.0f}, Case{-0.5f, -1.0f}, Case{7.0f, 7.0f}, Case{-7.0f, -7.0f},
                        Case{0.0f, 0.0f}, Case{0.9999999f, 0.0f}, Case{-1e-30f, -1.0f},
                        Case{16'777'215.0f, 16'777'215.0f}, Case{infinity, infinity}}) {
    EXPECT_EQ(floorReal(c.x), c.floor) << c.x;
  }
  // NaN equals nothing, itself included, so it can't be a row of the table.
  EXPECT_TRUE(std::isnan(floorReal(std::numeric_limits<float>::quiet_NaN())));
}

TEST(FloorRealTest, ScalesTheFirstValuesToTheFirstLine) {
  RandomGenerator generator;
  const float first = generator.nextRandom();
  const float second = generator.nextRandom();
  // The third and fourth values are drawn only to move on to the fifth: 0.3019480 × 15 = 4.53,
  // which rounds down to 4.
  generator.nextRandom();
  generator.nextRandom();
  const float fifth = generator.nextRandom();
  EXPECT_EQ(floorReal(first * 640.0f), 451.0f);
  EXPECT_EQ(floorReal(second * 480.0f), 256.0f);
  EXPECT_EQ(floorReal(fifth * 15.0f), 4.0f);
}

// 1,642,769 / 2^24 × 480 lies just below 47; in single precision the product rounds up to 47.
TEST(FloorRealTest, ADoublePrecisionProductStaysBelowTheWholeNumber) {
  const float value = 1'642'769.0f / kTwoToThe24;
  // The exact product is 788,529,120 / 2^24, short of 47 by 2^-19. That is half the gap between
  // floats there and the tie goes to 47, so the cast must come before the multiplication.
  EXPECT_EQ(floorReal(static_cast<double>(value) * 480.0), 46.0);
  EXPECT_EQ(floorReal(value * 480.0f), 47.0f);
}

}  // namespace
}  // namespace zan::console
