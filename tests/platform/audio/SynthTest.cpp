// Synthesis blocks: lengths, pitch, envelopes, determinism of noise, layering and gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/Synth.h"

namespace {

using namespace Engine::Audio;

// Upward zero crossings per second: the pitch of a plain tone.
float Pitch(const Sound& s) {
  int crossings = 0;
  for (std::size_t i = 1; i < s.samples.size(); ++i) crossings += s.samples[i - 1] < 0.0f && s.samples[i] >= 0.0f;
  return static_cast<float>(crossings) / s.seconds();
}

TEST(Synth, TonesHaveTheirLengthAndPitch) {
  const struct {
    Synth::Wave wave;
    float hz;
  } cases[] = {{Synth::Wave::Sine, 440.0f}, {Synth::Wave::Square, 220.0f}, {Synth::Wave::Triangle, 1000.0f}};
  for (const auto& c : cases) {
    const Sound s = Synth::Tone(c.hz, c.hz, 0.5f, c.wave);
    EXPECT_EQ(s.samples.size(), static_cast<std::size_t>(Sound::kRate / 2));
    EXPECT_NEAR(Pitch(s), c.hz, c.hz * 0.02f);
    EXPECT_LE(*std::max_element(s.samples.begin(), s.samples.end()), 1.0f);
  }
  // A glide spends its first half lower than its second.
  const Sound glide = Synth::Tone(200.0f, 800.0f, 1.0f);
  Sound first, second;
  first.samples.assign(glide.samples.begin(), glide.samples.begin() + Sound::kRate / 2);
  second.samples.assign(glide.samples.begin() + Sound::kRate / 2, glide.samples.end());
  EXPECT_LT(Pitch(first), Pitch(second));
  EXPECT_TRUE(Synth::Tone(440.0f, 440.0f, -1.0f).samples.empty());
}

TEST(Synth, EnvelopeStartsAndEndsSilentAndPeaksAfterTheAttack) {
  const Sound s = Synth::Envelope(Synth::Tone(50.0f, 50.0f, 0.4f, Synth::Wave::Square), 0.1f);
  EXPECT_EQ(s.samples.front(), 0.0f);
  EXPECT_EQ(s.samples.back(), 0.0f);
  const auto peak = std::max_element(s.samples.begin(), s.samples.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_NEAR(static_cast<float>(peak - s.samples.begin()) / Sound::kRate, 0.1f, 0.02f);
  EXPECT_LT(std::fabs(s.samples[s.samples.size() - 10]), 0.01f);
}

TEST(Synth, NoiseIsTheSameForASeedAndLayerAddsInPlace) {
  EXPECT_EQ(Synth::Noise(0.1f, 7).samples, Synth::Noise(0.1f, 7).samples);
  EXPECT_NE(Synth::Noise(0.1f, 7).samples, Synth::Noise(0.1f, 8).samples);
  Sound one;
  one.samples = {0.5f, 0.5f};
  const Sound layered = Synth::Layer(one, one, 1.0f / Sound::kRate);
  EXPECT_EQ(layered.samples, (std::vector<float>{0.5f, 1.0f, 0.5f}));
  EXPECT_EQ(Synth::Gain(layered, 3.0f).samples, (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

}  // namespace
