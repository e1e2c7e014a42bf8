// Desktop stand-ins for the phone's haptics library (numbered presets) and its plain vibration.
// Nothing vibrates here: every request is logged at information level and recorded for tests.
#pragma once

#include <vector>

namespace Engine {

class Haptics {
 public:
  // Presets 0 to 8 exist; any other number plays nothing.
  static constexpr int kPresetCount = 9;
  static void PlayPreset(int preset);
  // Presets played so far, in order.
  static std::vector<int> PlayedPresets();
  static void ClearRecord();
};

class Handheld {
 public:
  static void Vibrate();
  static int vibrationCount();
  static void ClearRecord();
};

}  // namespace Engine
