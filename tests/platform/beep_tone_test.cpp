// The bell's tone: its length, pitch and soft edges, and starting it again.
#include "platform/beep_tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zan::platform {
namespace {

// Fills in device-sized buffers until the tone ends; returns every sample it produced.
std::vector<int16_t> playToTheEnd(BeepTone& tone) {
  std::vector<int16_t> samples;
  // The buffer size need not divide the tone's length, so the last buffer may run past the end of
  // the tone and its tail is returned as well.
  std::vector<int16_t> buffer(1024);
  while (tone.playing()) {
    tone.fill(buffer.data(), static_cast<int>(buffer.size()));
    samples.insert(samples.end(), buffer.begin(), buffer.end());
    // Stops a tone that never ends from looping forever. The caller notices because playing() is
    // still true.
    if (samples.size() > 10u * BeepTone::kLengthSamples) break;
  }
  return samples;
}

TEST(BeepToneTest, SilentUntilStarted) {
  BeepTone tone;
  EXPECT_FALSE(tone.playing());
  // Filled with 99 beforehand, so the test passes only if fill writes the zeros itself.
  std::vector<int16_t> buffer(256, 99);
  tone.fill(buffer.data(), static_cast<int>(buffer.size()));
  for (const int16_t sample : buffer) ASSERT_EQ(sample, 0);
}

TEST(BeepToneTest, PlaysItsLengthAtItsPitchThenFallsSilent) {
  BeepTone tone;
  tone.start();
  const std::vector<int16_t> samples = playToTheEnd(tone);
  ASSERT_FALSE(tone.playing());
  ASSERT_GE(samples.size(), static_cast<size_t>(BeepTone::kLengthSamples));
  ASSERT_LT(samples.size(), static_cast<size_t>(BeepTone::kLengthSamples) + 1024);
  for (size_t i = BeepTone::kLengthSamples; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;

  // A wave crosses zero twice a cycle, so 500 Hz for 200 ms, for example, would give 2 * 500 * 200
  // / 1000 = 200 changes. A crossing that lands on a sample of exactly 0 is not counted, which the
  // 2 percent tolerance allows for.
  int signChanges = 0;
  for (int i = 1; i < BeepTone::kLengthSamples; ++i) {
    if ((samples[i - 1] > 0 && samples[i] < 0) || (samples[i - 1] < 0 && samples[i] > 0)) ++signChanges;
  }
  const int expected = 2 * BeepTone::kFrequencyHz * BeepTone::kDurationMs / 1000;
  EXPECT_NEAR(signChanges, expected, expected / 50);
}

TEST(BeepToneTest, BeginsAndEndsNearSilenceSoItDoesNotClick) {
  BeepTone tone;
  tone.start();
  const std::vector<int16_t> samples = playToTheEnd(tone);
  int loudest = 0;
  for (int i = 0; i < BeepTone::kLengthSamples; ++i) loudest = std::max(loudest, std::abs(int{samples[i]}));
  // The edge limits below are fractions of the peak, so the peak must be large enough for them to
  // mean something: above 1000, a twentieth is at least 50.
  ASSERT_GT(loudest, 1000);
  EXPECT_LT(std::abs(int{samples[0]}), loudest / 20);
  EXPECT_LT(std::abs(int{samples[BeepTone::kLengthSamples - 1]}), loudest / 20);
}

TEST(BeepToneTest, StartingAgainDuringTheToneRestartsIt) {
  BeepTone tone;
  tone.start();
  // Ten samples short of the whole tone. After the restart a second fill of this size again leaves
  // ten to play; had start() not begun afresh, the tone would have ended within that fill.
  std::vector<int16_t> buffer(BeepTone::kLengthSamples - 10);
  tone.fill(buffer.data(), static_cast<int>(buffer.size()));
  tone.start();
  buffer.assign(BeepTone::kLengthSamples - 10, 0);
  tone.fill(buffer.data(), static_cast<int>(buffer.size()));
  EXPECT_TRUE(tone.playing());
}

}  // namespace
}  // namespace zan::platform
