// The output device on SDL's silent driver (the test runs with SDL_AUDIODRIVER=dummy): it
// opens at the mixer's rate and pulls the mix on SDL's thread until the sound has played.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "audio/AudioDevice.h"

namespace {

using namespace Engine::Audio;

TEST(AudioDevice, PullsTheMixUntilTheSoundHasPlayed) {
  auto mixer = std::make_shared<Mixer>();
  std::unique_ptr<AudioDevice> device;
  try {
    device = std::make_unique<AudioDevice>(mixer);
  } catch (const AudioError& e) {
    GTEST_SKIP() << e.what();
  }
  EXPECT_EQ(device->rate(), Sound::kRate);
  auto clip = std::make_shared<Sound>();
  clip->samples.assign(Sound::kRate / 20, 0.1f);  // 50 ms
  mixer->Play(clip);
  // The silent driver pulls at the audio rate; give it up to five seconds of wall time.
  for (int i = 0; i < 500 && mixer->voices() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(mixer->voices(), 0u);
}

}  // namespace
