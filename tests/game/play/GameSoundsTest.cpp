// The game's sounds: each kind of timeline event plays its sound, blasts louder with their
// size, coins of one frame tick once, and events without a sound play nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/play/sound/GameSounds.h"

namespace {

using Kind = TimelineEvent::Kind;

// Mixes kRate samples and returns the largest magnitude. Mixing also plays the voices on, so a
// short sound is used up by the call.
float Peak(Engine::Audio::Mixer& mixer) {
  std::vector<float> out(Engine::Audio::Sound::kRate);
  mixer.Mix(out.data(), out.size());
  float peak = 0.0f;
  for (const float s : out) peak = std::max(peak, std::fabs(s));
  return peak;
}

TEST(GameSounds, EventsPlayTheirSounds) {
  const struct {
    Kind kind;
    std::size_t voices;
  } cases[] = {{Kind::Shot, 1}, {Kind::Launch, 1}, {Kind::FirstLaunch, 1}, {Kind::Blast, 1}, {Kind::Counter, 1},
               {Kind::LevelComplete, 1}, {Kind::Bar, 0}, {Kind::Tap, 0}, {Kind::Wallet, 0}};
  for (const auto& c : cases) {
    // A new mixer for each case, so voices left from the case before are not counted.
    auto mixer = std::make_shared<Engine::Audio::Mixer>();
    GameSounds sounds(mixer);
    sounds.OnEvent({c.kind, 1, 0.0, "", 100});
    // Counted before Peak, which plays the sound out.
    EXPECT_EQ(mixer->voices(), c.voices) << ToString(c.kind);
    if (c.voices) {
      EXPECT_GT(Peak(*mixer), 0.01f) << ToString(c.kind);
    }
  }
}

TEST(GameSounds, BiggerBlastsAreLouderAndCoinsOfAFrameTickOnce) {
  auto mixer = std::make_shared<Engine::Audio::Mixer>();
  GameSounds sounds(mixer);
  sounds.OnEvent({Kind::Blast, 1, 0.0, "", 20});
  const float small = Peak(*mixer);
  sounds.OnEvent({Kind::Blast, 2, 0.0, "", 500});
  const float large = Peak(*mixer);
  EXPECT_GT(large, small * 1.5f);
  EXPECT_LE(GameSounds::BlastVolume(1'000'000), 1.0f);

  for (int coin = 0; coin < 5; ++coin) sounds.OnEvent({Kind::Counter, 10, 0.0, "", 10L * coin});
  // Both blasts have ended inside Peak, so the one voice left belongs to the five coins of frame
  // 10. Nothing is mixed before the coin of frame 11, so that one adds a second voice.
  EXPECT_EQ(mixer->voices(), 1u);
  sounds.OnEvent({Kind::Counter, 11, 0.0, "", 60});
  EXPECT_EQ(mixer->voices(), 2u);
}

TEST(GameSounds, EverySoundIsShortAndStaysInRange) {
  const GameSounds::Set set = GameSounds::Synthesise();
  for (const auto& s : {set.shot, set.launch, set.blast, set.coin, set.levelEnd}) {
    ASSERT_TRUE(s);
    EXPECT_GT(s->seconds(), 0.03f);
    EXPECT_LT(s->seconds(), 1.5f);
    // ASSERT stops at the first sample out of range instead of reporting thousands of them.
    for (const float v : s->samples) ASSERT_LE(std::fabs(v), 1.0f);
  }
}

}  // namespace
