// Haptic presets through the platform's haptics library.
#include "game/shell/data/HapticManager.h"

#include "engine/core/GameObject.h"
#include "engine/runtime/Time.h"
#include "game/shell/data/DataManager.h"
#include "sdks/Haptics.h"

// Keeps the first awakened manager as Instance, destroys the game object of a later one, and plays
// presets through static calls.
void HapticManager::Awake() {
  if (Instance && Instance.get() != this) {
    Engine::Object::Destroy(gameObject());
    return;
  }
  Instance = this;
}

void HapticManager::GenerateHaptic(HapticType type) {
  if (!DataManager::Vibration()) return;
  Engine::Haptics::PlayPreset(static_cast<int>(type));
}

void HapticManager::GenerateHapticWithInterval(HapticType type, float interval) {
  if (!DataManager::Vibration()) return;
  const float now = Engine::Time::time();
  // A dropped call does not extend the wait: with interval 0.5, playing at 10 blocks a call at
  // 10.2 but not one at 10.5.
  if (now < nextTimeToHaptic) return;
  nextTimeToHaptic = now + interval;
  Engine::Haptics::PlayPreset(static_cast<int>(type));
}

void HapticManager::NecessaryAndroidCall() { Engine::Handheld::Vibrate(); }
