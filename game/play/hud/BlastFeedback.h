// BlastFeedback: makes a missile's blast felt: the main camera shakes for a moment, harder the
// more cubes the blast caught, a white flash over the screen fades out, and sparks burst up in
// front of the caught cubes, more of them the bigger the blast. It watches the boss manager's
// list of caught cubes: a frame that adds many at once is a blast. The shake uses no random
// numbers, so seeded runs stay as they are, and the camera returns exactly to its place.
#pragma once

#include <cstddef>

#include "engine/Engine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Image.h"

class BossCubeManager;

class BlastFeedback : public Engine::Component {
 public:
  static constexpr std::size_t kBlastCubes = 20;  // catches in one frame that count as a blast
  static constexpr float kShakeSeconds = 0.3f;
  static constexpr float kFlashSeconds = 0.15f;
  static constexpr float kFlashAlpha = 0.35f;

  Engine::Ref<BossCubeManager> manager;
  Engine::Ref<Engine::UI::Image> flash;  // a full-screen image, transparent when idle
  float maxShake = 0.6f;                 // world units, reached at 400 cubes
  Engine::Ref<Engine::ParticleSystem> sparks;  // optional: bursts at each blast
  int minSparks = 16;                    // a burst's particles, growing with the cubes caught
  int maxSparks = 96;

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  bool shaking() const { return shakeLeft_ > 0.0f; }
  // Starts the feedback of a blast of this many cubes lying within `reach` of `centre`; the
  // sparks burst upwards that far in front of the centre, on the camera's side.
  void Blast(std::size_t cubes, const Engine::Vector3& centre, float reach);
  void Blast(std::size_t cubes);

 private:
  void Restore();
  void Sparks(std::size_t cubes, const Engine::Vector3& centre, float reach);
  std::size_t seen_ = 0;
  float shakeLeft_ = 0.0f;
  float strength_ = 0.0f;
  float flashLeft_ = 0.0f;
  Engine::Ref<Engine::Transform> shaken_;
  Engine::Vector3 rest_{0.0f};
  Engine::Vector3 offset_{0.0f};
};
