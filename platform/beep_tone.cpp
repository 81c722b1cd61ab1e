// Square wave at a modest volume, faded in and out over a few milliseconds so it does not click.
#include "platform/beep_tone.h"

#include <algorithm>

namespace zan::platform {

namespace {
constexpr int kAmplitude = 6000;
constexpr int kFadeSamples = BeepTone::kSampleRate / 200;
constexpr int kHalfPeriodSamples = BeepTone::kSampleRate / BeepTone::kFrequencyHz / 2;
}  // namespace

void BeepTone::fill(int16_t* samples, int count) {
  for (int i = 0; i < count; ++i) {
    if (!playing()) {
      samples[i] = 0;
      continue;
    }
    const int edge = std::min({position_, kLengthSamples - 1 - position_, kFadeSamples});
    const int level = kAmplitude * edge / kFadeSamples;
    samples[i] = static_cast<int16_t>((position_ / kHalfPeriodSamples) % 2 == 0 ? level : -level);
    ++position_;
  }
}

}  // namespace zan::platform
