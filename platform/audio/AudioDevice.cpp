// The SDL2 audio output.
#include "audio/AudioDevice.h"

#include <SDL.h>

#include <string>

namespace Engine::Audio {

// Throwing from here skips the destructor, so each failure has to undo what was done before it.
AudioDevice::AudioDevice(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {
  if (!mixer_) throw AudioError("audio: no mixer");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw AudioError(std::string("audio: ") + SDL_GetError());
  SDL_AudioSpec want{};
  want.freq = Sound::kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &AudioDevice::Pull;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The final 0 allows no deviation from `want`; SDL converts if the hardware differs, so Pull can
  // rely on mono floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    // Copied before the shutdown below can replace SDL's message.
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw AudioError("audio: cannot open an output: " + reason);
  }
  rate_ = have.freq;
  // SDL opens devices paused, so playback starts only now.
  SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
  SDL_CloseAudioDevice(device_);  // waits for a running callback
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Pull(void* self, unsigned char* stream, int bytes) {
  auto* device = static_cast<AudioDevice*>(self);
  // In mono one frame is one float: 4096 bytes are 1024 frames.
  device->mixer_->Mix(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
}

}  // namespace Engine::Audio
