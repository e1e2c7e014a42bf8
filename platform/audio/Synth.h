// Synth: small building blocks for sounds made at start-up instead of shipped as files: tones
// that glide in pitch, seeded noise, an attack-decay envelope, layering and gain.
#pragma once

#include <cstdint>

#include "audio/Sound.h"

namespace Engine::Audio::Synth {

enum class Wave { Sine, Square, Triangle };

// A tone gliding from one frequency to another (exponentially) over `seconds`.
Sound Tone(float fromHz, float toHz, float seconds, Wave wave = Wave::Sine);
// White noise, the same for the same seed; `lowPass` from 0 (none) towards 1 darkens it.
Sound Noise(float seconds, std::uint32_t seed, float lowPass = 0.0f);
// Shapes the clip: a linear rise over `attack` seconds, then an exponential fall that reaches
// about 1/1000 at the end. The result starts and ends at silence.
Sound Envelope(Sound sound, float attack);
// `over` added onto `base` from `atSeconds` on; the result is as long as needed.
Sound Layer(Sound base, const Sound& over, float atSeconds = 0.0f);
// Scaled, then kept in [-1, 1].
Sound Gain(Sound sound, float gain);

}  // namespace Engine::Audio::Synth
