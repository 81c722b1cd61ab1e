// The generator's step and the rounding down of a real.
#include "console/random_generator.h"

#include <cmath>

namespace zan::console {

float RandomGenerator::nextRandom() {
  // Only the low 24 bits of the product matter, so wrapping modulo 2^32 loses nothing.
  state_ = (state_ * kMultiplier + kIncrement) % kModulus;
  return static_cast<float>(state_) / static_cast<float>(kModulus);
}

float floorReal(float x) {
  return std::floor(x);
}

double floorReal(double x) {
  return std::floor(x);
}

}  // namespace zan::console
