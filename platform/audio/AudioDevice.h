// AudioDevice: the system's sound output through SDL2 audio, fed by a Mixer on SDL's audio
// thread. Only windowed runs open one; headless runs never touch the audio system.
#pragma once

#include <memory>
#include <stdexcept>

#include "audio/Mixer.h"

namespace Engine::Audio {

class AudioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AudioDevice {
 public:
  // Opens the default output (mono, float samples at Sound::kRate) and starts pulling from
  // `mixer`, which it keeps alive. Throws AudioError with SDL's reason when there is none.
  explicit AudioDevice(std::shared_ptr<Mixer> mixer);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  int rate() const { return rate_; }

 private:
  static void Pull(void* self, unsigned char* stream, int bytes);

  std::shared_ptr<Mixer> mixer_;
  unsigned device_ = 0;
  int rate_ = 0;
};

}  // namespace Engine::Audio
