// Opens the audio device on demand, plays the tone from SDL's audio callback, and posts an event
// when it is over so the device is closed from the program's thread.
#include "platform/sdl/beeper.h"

#include <SDL.h>

#include "platform/beep_tone.h"

namespace zan::platform::sdl {

struct Beeper::Playback {
  BeepTone tone;
  uint32_t playedEventType = 0;
  // Silent buffers since the tone ended: the device's own buffer is let run out before closing.
  int silentBuffers = 0;
  bool playedPosted = true;
};

namespace {

constexpr int kSilentBuffersBeforeClose = 2;

void SDLCALL fillAudio(void* userdata, Uint8* stream, int length) {
  auto& playback = *static_cast<Beeper::Playback*>(userdata);
  const bool wasPlaying = playback.tone.playing();
  playback.tone.fill(reinterpret_cast<int16_t*>(stream), length / static_cast<int>(sizeof(int16_t)));
  if (wasPlaying || playback.playedPosted) return;
  if (++playback.silentBuffers < kSilentBuffersBeforeClose) return;
  playback.playedPosted = true;
  SDL_Event event{};
  event.type = playback.playedEventType;
  SDL_PushEvent(&event);
}

}  // namespace

Beeper::Beeper(uint32_t playedEventType) : playback_(std::make_unique<Playback>()) {
  playback_->playedEventType = playedEventType;
}

Beeper::~Beeper() {
  closeDevice();
}

void Beeper::beep() {
  if (unavailable_) return;
  if (!audio_) {
    audio_.emplace(SDL_INIT_AUDIO);
    if (!audio_->ok()) {
      audio_.reset();
      unavailable_ = true;
      return;
    }
  }
  if (device_ == 0) {
    SDL_AudioSpec wanted{};
    wanted.freq = BeepTone::kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = fillAudio;
    wanted.userdata = playback_.get();
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
      unavailable_ = true;
      return;
    }
  }
  SDL_LockAudioDevice(device_);
  playback_->tone.start();
  playback_->silentBuffers = 0;
  playback_->playedPosted = false;
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 0);
}

void Beeper::tonePlayed() {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  const bool over = playback_->playedPosted;
  SDL_UnlockAudioDevice(device_);
  if (over) closeDevice();
}

void Beeper::stop() {
  closeDevice();
  audio_.reset();
  unavailable_ = true;
}

void Beeper::closeDevice() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

}  // namespace zan::platform::sdl
