// Mixing voices.
#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace Engine::Audio {

void Mixer::Play(std::shared_ptr<const Sound> sound, float volume) {
  if (!sound || sound->samples.empty()) return;
  // NaN and infinities become silence, as clamping would let NaN through.
  const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  const std::lock_guard lock(mutex_);
  // Voices stand in starting order, so the first is the oldest.
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  voices_.push_back({std::move(sound), v, 0});
}

void Mixer::SetMuted(bool muted) {
  const std::lock_guard lock(mutex_);
  muted_ = muted;
}

bool Mixer::muted() const {
  const std::lock_guard lock(mutex_);
  return muted_;
}

std::size_t Mixer::voices() const {
  const std::lock_guard lock(mutex_);
  return voices_.size();
}

void Mixer::Mix(float* out, std::size_t frames) {
  std::fill(out, out + frames, 0.0f);
  const std::lock_guard lock(mutex_);
  for (Voice& voice : voices_) {
    const auto& samples = voice.sound->samples;
    // Cannot wrap below zero: empty sounds are refused by Play and finished voices are erased
    // after each mix.
    const std::size_t n = std::min(frames, samples.size() - voice.position);
    if (!muted_)
      for (std::size_t i = 0; i < n; ++i) out[i] += samples[voice.position + i] * voice.volume;
    // Outside the mute test, so muted voices still move on and end on time.
    voice.position += n;
  }
  std::erase_if(voices_, [](const Voice& v) { return v.position >= v.sound->samples.size(); });
  // Clamped after summing: voices at 0.8 and 0.7 give 1.5, written as 1.
  for (std::size_t i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace Engine::Audio
