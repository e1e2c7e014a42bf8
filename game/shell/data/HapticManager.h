// HapticManager: plays haptic presets when the player's vibration setting is on, optionally no
// more than once per interval of game time.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

enum class HapticType {
  Selection = 0,
  Success = 1,
  Warning = 2,
  Failure = 3,
  LightImpact = 4,
  MediumImpact = 5,
  HeavyImpact = 6,
  RigidImpact = 7,
  SoftImpact = 8,
  None = 9,
};

class HapticManager : public Engine::Component {
 public:
  static inline Engine::Ref<HapticManager> Instance;
  // Game time before which GenerateHapticWithInterval plays nothing.
  static inline float nextTimeToHaptic = 0.0f;

  void Awake() override;

  static void GenerateHaptic(HapticType type);
  static void GenerateHapticWithInterval(HapticType type, float interval);

 private:
  // The device's plain vibration, once; kept for parity, nothing calls it.
  void NecessaryAndroidCall();
};
