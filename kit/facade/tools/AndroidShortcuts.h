// Shortcuts into the Android system's own screens, started from the engine's current activity.
#pragma once

namespace Vantorq::HyperCasual {

class AndroidShortcuts {
 public:
  static constexpr const char* WifiSettingsAction = "android.settings.WIFI_SETTINGS";

  // Opens the system's Wi-Fi settings; a failure on the Android side is logged and ignored.
  static void ShowWifiSettings();
};

}  // namespace Vantorq::HyperCasual
