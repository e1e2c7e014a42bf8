// The synthesis blocks.
#include "audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine::Audio::Synth {
namespace {

// The negated comparison also sends NaN to 0. Lengths are capped at 60 seconds, and 0.5 seconds
// give 22050 samples.
std::size_t SampleCount(float seconds) {
  if (!(seconds > 0.0f)) return 0;
  return static_cast<std::size_t>(std::min(seconds, 60.0f) * static_cast<float>(Sound::kRate));
}

// The phase counts whole cycles, and only its fraction matters. The triangle runs from -1 at 0
// through 1 at 0.5 and is back at 0 at 0.75.
float Shape(Wave wave, double phase) {
  const double p = phase - std::floor(phase);
  switch (wave) {
    case Wave::Sine: return static_cast<float>(std::sin(2.0 * std::numbers::pi * p));
    case Wave::Square: return p < 0.5 ? 1.0f : -1.0f;
    case Wave::Triangle: return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
  }
  return 0.0f;
}

}  // namespace

Sound Tone(float fromHz, float toHz, float seconds, Wave wave) {
  Sound out;
  const std::size_t n = SampleCount(seconds);
  out.samples.resize(n);
  // At least 1 Hz, so the ratio and its power below stay defined for zero or negative input.
  const double from = std::max(1.0f, fromHz), to = std::max(1.0f, toHz);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
    out.samples[i] = Shape(wave, phase);
    // Adding up the phase keeps the wave free of jumps while the pitch moves. From 220 to 880 Hz
    // the midpoint is 440, the geometric mean.
    phase += from * std::pow(to / from, t) / Sound::kRate;
  }
  return out;
}

Sound Noise(float seconds, std::uint32_t seed, float lowPass) {
  Sound out;
  out.samples.resize(SampleCount(seconds));
  std::uint32_t state = seed * 2654435761u + 1u;
  const float keep = std::clamp(lowPass, 0.0f, 0.99f);
  float last = 0.0f;
  for (float& s : out.samples) {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, giving values from -1 up to just below 1.
    const float white = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    // Each sample is a blend of the previous output and fresh noise; `keep` stops at 0.99 so that
    // some noise still enters.
    last = keep * last + (1.0f - keep) * white;
    s = last;
  }
  return out;
}

Sound Envelope(Sound sound, float attack) {
  const std::size_t n = sound.samples.size();
  if (n == 0) return sound;
  // Leaves at least one sample for the fall. With no rise the division below is not reached.
  const std::size_t rise = std::min(n - 1, SampleCount(attack));
  const double fall = std::log(1000.0) / static_cast<double>(std::max<std::size_t>(1, n - rise));
  for (std::size_t i = 0; i < n; ++i) {
    double g = i < rise ? static_cast<double>(i) / static_cast<double>(rise) : std::exp(-fall * static_cast<double>(i - rise));
    // The fall ends near 1/1000, not at 0, so both ends are forced to silence to avoid clicks.
    if (i == 0 || i == n - 1) g = 0.0;
    sound.samples[i] *= static_cast<float>(g);
  }
  return sound;
}

Sound Layer(Sound base, const Sound& over, float atSeconds) {
  const std::size_t start = SampleCount(atSeconds);
  // Grows `base` only when needed and never shortens it. The sums are not clamped here.
  if (base.samples.size() < start + over.samples.size()) base.samples.resize(start + over.samples.size(), 0.0f);
  for (std::size_t i = 0; i < over.samples.size(); ++i) base.samples[start + i] += over.samples[i];
  return base;
}

Sound Gain(Sound sound, float gain) {
  for (float& s : sound.samples) s = std::clamp(s * gain, -1.0f, 1.0f);
  return sound;
}

}  // namespace Engine::Audio::Synth
