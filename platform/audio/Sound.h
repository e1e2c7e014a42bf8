// Sound: a mono clip of float samples in [-1, 1] at the one rate the mixer plays.
#pragma once

#include <vector>

namespace Engine::Audio {

struct Sound {
  static constexpr int kRate = 44100;
  std::vector<float> samples;
  float seconds() const { return static_cast<float>(samples.size()) / static_cast<float>(kRate); }
};

}  // namespace Engine::Audio
