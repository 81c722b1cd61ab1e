// The bell through SDL audio. The device is opened for a beep and closed once its tone has played,
// so an idle program keeps no audio running; without an audio device the bell is silent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/sdl/sdl_handles.h"

namespace zan::platform::sdl {

/// The bell: one tone at a time, on the default audio device.
class Beeper {
 public:
  /// A bell that posts an SDL event of type `playedEventType` once a tone has played; the owner
  /// then calls `tonePlayed`.
  explicit Beeper(uint32_t playedEventType);
  ~Beeper();
  Beeper(const Beeper&) = delete;
  Beeper& operator=(const Beeper&) = delete;

  /// Sounds the tone, starting it again if one is playing. Does nothing where audio is unavailable.
  void beep();
  /// Closes the device after the played event, unless a newer tone is still playing.
  void tonePlayed();
  /// Closes the device and audio for good, its thread ended: no event is posted after this and
  /// later beeps are silent.
  void stop();

  /// The tone and what the audio thread shares with the program; public only for SDL's callback.
  struct Playback;

 private:
  void closeDevice();

  std::unique_ptr<Playback> playback_;
  std::optional<SdlSubsystems> audio_;
  uint32_t device_ = 0;
  bool unavailable_ = false;
};

}  // namespace zan::platform::sdl
