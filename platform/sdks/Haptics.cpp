// Recording haptics stand-in.
#include "sdks/Haptics.h"

#include <mutex>
#include <string>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

// Counts vibrations and lists played presets in process-wide records, so results carry over until
// the matching ClearRecord. One mutex guards both records and is released before logging.
std::mutex recordMutex;
std::vector<int> played;
int vibrations = 0;

}  // namespace

void Haptics::PlayPreset(int preset) {
  // With a count of 9, preset 8 is recorded, while -1 and 9 leave neither a record nor a log line.
  if (preset < 0 || preset >= kPresetCount) return;
  {
    std::lock_guard lock(recordMutex);
    played.push_back(preset);
  }
  Debug::Log("Haptics: preset " + std::to_string(preset));
}

std::vector<int> Haptics::PlayedPresets() {
  std::lock_guard lock(recordMutex);
  return played;
}

void Haptics::ClearRecord() {
  std::lock_guard lock(recordMutex);
  played.clear();
}

void Handheld::Vibrate() {
  {
    std::lock_guard lock(recordMutex);
    ++vibrations;
  }
  Debug::Log("Handheld: vibrate");
}

int Handheld::vibrationCount() {
  std::lock_guard lock(recordMutex);
  return vibrations;
}

void Handheld::ClearRecord() {
  std::lock_guard lock(recordMutex);
  vibrations = 0;
}

}  // namespace Engine
