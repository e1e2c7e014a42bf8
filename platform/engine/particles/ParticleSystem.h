// ParticleSystem: a particle effect's playback state and emission settings; the renderer draws
// it later. A system that does not loop stops playing `duration` seconds (scaled time) after
// Play. Play restarts a playing system and counts every call (playCount).
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Color.h"

namespace Engine {

class ParticleSystem final : public Component {
 public:
  float duration = 1.0f;  // seconds of one cycle
  bool loop = false;
  bool playOnAwake = false;  // play whenever the component becomes enabled
  // Emission, for the renderer.
  float emissionRate = 10.0f;  // particles per second
  int burstCount = 0;          // particles emitted at once on Play
  float startLifetime = 1.0f;
  float startSpeed = 5.0f;
  float startSize = 1.0f;
  Color startColor = Colors::white;

  // Plays (restarting if playing), with the systems on child objects when asked.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);
  bool isPlaying() const { return playing_; }
  bool isStopped() const { return !playing_; }
  int playCount() const { return playCount_; }
  // Seconds since the last Play, within the current cycle.
  float time() const { return time_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  template <class F>
  void ForSystems(bool withChildren, F&& f);

  bool playing_ = false;
  int playCount_ = 0;
  float time_ = 0.0f;
};

}  // namespace Engine
