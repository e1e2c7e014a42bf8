// Mixer: plays sounds over one another into a mono float stream. The game's thread starts
// sounds; the audio device's thread pulls the mix. A sound plays from its start to its end;
// past kMaxVoices the oldest voice gives way. Muted, the voices run on in silence.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/Sound.h"

namespace Engine::Audio {

class Mixer {
 public:
  static constexpr std::size_t kMaxVoices = 24;

  // Starts `sound` at `volume` (0 to 1; outside is clamped). A null or empty sound does nothing.
  void Play(std::shared_ptr<const Sound> sound, float volume = 1.0f);
  void SetMuted(bool muted);
  bool muted() const;
  std::size_t voices() const;

  // Writes the next `frames` samples of the mix, each kept in [-1, 1]; any thread.
  void Mix(float* out, std::size_t frames);

 private:
  struct Voice {
    std::shared_ptr<const Sound> sound;
    float volume = 1.0f;
    std::size_t position = 0;
  };
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  bool muted_ = false;
};

}  // namespace Engine::Audio
