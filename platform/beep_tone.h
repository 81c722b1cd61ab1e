// The bell's sound: a short square-wave tone with soft edges, generated sample by sample.
#pragma once

#include <cstdint>

namespace zan::platform {

/// The tone, as mono 16-bit samples at kSampleRate.
class BeepTone {
 public:
  /// Samples per second.
  static constexpr int kSampleRate = 48000;
  /// The pitch.
  static constexpr int kFrequencyHz = 800;
  /// How long the tone lasts.
  static constexpr int kDurationMs = 200;
  /// The tone's length in samples.
  static constexpr int kLengthSamples = kSampleRate * kDurationMs / 1000;

  /// Starts the tone from its beginning (a beep during a beep starts it again).
  void start() { position_ = 0; }
  /// True while samples of the tone remain.
  [[nodiscard]] bool playing() const { return position_ < kLengthSamples; }
  /// Fills `count` mono samples: the tone while it lasts, then silence.
  void fill(int16_t* samples, int count);

 private:
  int position_ = kLengthSamples;
};

}  // namespace zan::platform
