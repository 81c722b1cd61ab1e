// The program's one source of random numbers: a 24-bit linear congruential generator with a fixed
// start, so every run draws the same sequence, and the rounding down the backdrop scales it with.
#pragma once

#include <cstdint>

namespace zan::console {

class RandomGenerator {
 public:
  /// The state every run starts from; the generator is never reseeded.
  static constexpr uint32_t kInitialState = 327'680;
  static constexpr uint32_t kMultiplier = 16'598'013;
  static constexpr uint32_t kIncrement = 12'820'163;
  /// The number of states, 2^24; values are states divided by it.
  static constexpr uint32_t kModulus = 16'777'216;

  /// A generator in its start state, 327,680.
  RandomGenerator() = default;
  /// A generator continuing from `state` (taken modulo 2^24); for tests and benchmarks.
  explicit RandomGenerator(uint32_t state) : state_(state % kModulus) {}

  /// Advances one step, s ← (s × 16,598,013 + 12,820,163) mod 2^24, and returns s / 2^24 exactly as
  /// a single-precision real: 0 ≤ r ≤ 1 − 2^−24.
  float nextRandom();
  /// The current state, 0 … 2^24 − 1.
  [[nodiscard]] uint32_t state() const { return state_; }

 private:
  uint32_t state_ = kInitialState;
};

/// The largest whole number not greater than `x` (rounding toward minus infinity), as a real;
/// a whole-numbered `x` (and an infinity or NaN) is returned unchanged.
float floorReal(float x);
/// The same for a double-precision real, such as the exact product of a value and a scale.
double floorReal(double x);

}  // namespace zan::console
