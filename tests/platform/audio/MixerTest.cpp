// The mixer: voices add up at their volumes, end with their sounds, stay in range, give way
// past the voice limit, and stay silent while muted without starting over.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "audio/Mixer.h"

namespace {

using namespace Engine::Audio;

std::shared_ptr<const Sound> Clip(std::vector<float> samples) {
  auto s = std::make_shared<Sound>();
  s->samples = std::move(samples);
  return s;
}

std::vector<float> Pull(Mixer& mixer, std::size_t n) {
  std::vector<float> out(n, 99.0f);
  mixer.Mix(out.data(), n);
  return out;
}

TEST(Mixer, VoicesAddAtTheirVolumesAndEndWithTheirSounds) {
  Mixer mixer;
  mixer.Play(Clip({0.2f, 0.2f, 0.2f}), 1.0f);
  mixer.Play(Clip({0.4f, 0.4f}), 0.5f);
  EXPECT_EQ(mixer.voices(), 2u);
  EXPECT_EQ(Pull(mixer, 2), (std::vector<float>{0.4f, 0.4f}));
  EXPECT_EQ(mixer.voices(), 1u);
  EXPECT_EQ(Pull(mixer, 3), (std::vector<float>{0.2f, 0.0f, 0.0f}));
  EXPECT_EQ(mixer.voices(), 0u);
}

TEST(Mixer, OutputStaysInRangeAndBadInputIsIgnored) {
  Mixer mixer;
  for (int i = 0; i < 4; ++i) mixer.Play(Clip({0.9f, -0.9f}), 1.0f);
  EXPECT_EQ(Pull(mixer, 2), (std::vector<float>{1.0f, -1.0f}));
  mixer.Play(nullptr);
  mixer.Play(Clip({}));
  mixer.Play(Clip({0.5f}), 7.0f);                      // clamped to full volume
  mixer.Play(Clip({0.5f}), std::numeric_limits<float>::quiet_NaN());             // silent
  EXPECT_EQ(mixer.voices(), 2u);
  EXPECT_EQ(Pull(mixer, 1), (std::vector<float>{0.5f}));
}

TEST(Mixer, OldestVoiceGivesWayPastTheLimit) {
  Mixer mixer;
  mixer.Play(Clip({0.5f}), 1.0f);  // the oldest
  for (std::size_t i = 0; i < Mixer::kMaxVoices; ++i) mixer.Play(Clip({0.01f}), 1.0f);
  EXPECT_EQ(mixer.voices(), Mixer::kMaxVoices);
  EXPECT_NEAR(Pull(mixer, 1)[0], 0.01f * Mixer::kMaxVoices, 1e-5f);
}

TEST(Mixer, MutedVoicesRunOnInSilence) {
  Mixer mixer;
  mixer.Play(Clip({0.1f, 0.2f, 0.3f}));
  mixer.SetMuted(true);
  EXPECT_TRUE(mixer.muted());
  EXPECT_EQ(Pull(mixer, 2), (std::vector<float>{0.0f, 0.0f}));
  mixer.SetMuted(false);
  EXPECT_EQ(Pull(mixer, 2), (std::vector<float>{0.3f, 0.0f}));
}

}  // namespace
