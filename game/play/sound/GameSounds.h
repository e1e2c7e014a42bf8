// GameSounds: the game's sound effects, synthesised at start-up and played on a mixer as the
// run's timeline reports what happens: gun shots, missile launches, blasts louder the more
// cubes they catch, coins ticking into the counter, and the end of a level.
#pragma once

#include <memory>

#include "audio/Mixer.h"
#include "game/play/run/RunTimeline.h"

class GameSounds {
 public:
  struct Set {
    std::shared_ptr<const Engine::Audio::Sound> shot, launch, blast, coin, levelEnd;
  };
  static Set Synthesise();
  // The volume of a blast that caught this many cubes.
  static float BlastVolume(long cubes);

  explicit GameSounds(std::shared_ptr<Engine::Audio::Mixer> mixer);

  void OnEvent(const TimelineEvent& event);
  const Set& sounds() const { return set_; }

 private:
  std::shared_ptr<Engine::Audio::Mixer> mixer_;
  Set set_;
  int lastCoinFrame_ = -1;
};
