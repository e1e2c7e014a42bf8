// The Wi-Fi settings shortcut: an intent started from the current activity, every Java object
// released afterwards.
#include "kit/facade/tools/AndroidShortcuts.h"

#include <string>

#include "android/AndroidJava.h"
#include "android/SystemToolClasses.h"
#include "engine/log/Debug.h"

namespace Vantorq::HyperCasual {

void AndroidShortcuts::ShowWifiSettings() {
  try {
    Android::AndroidJavaClass player(Android::kEnginePlayerClass);
    auto activity = player.GetStatic<Android::AndroidJavaObject>("currentActivity");
    Android::AndroidJavaObject intent(Android::kIntentClass, WifiSettingsAction);
    activity.Call("startActivity", intent);
    intent.Dispose();
    activity.Dispose();
    player.Dispose();
  } catch (const Android::AndroidJavaException& error) {
    ::Engine::Debug::LogWarning(std::string("ShowWifiSettings :: ") + error.what());
  }
}

}  // namespace Vantorq::HyperCasual
