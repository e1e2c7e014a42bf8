// Installed-app probe through the current activity's package manager.
#include "kit/facade/tools/WhitelistMechanism.h"

#include "android/AndroidJava.h"
#include "engine/log/Debug.h"

namespace Vantorq::HyperCasual {

::Engine::Ref<WhitelistMechanism> WhitelistMechanism::instance_;

void WhitelistMechanism::Awake() { instance_ = this; }

void WhitelistMechanism::OnDestroy() {
  // Compares first, so destroying an older instance leaves a newer one registered.
  if (instance_.get() == this) instance_ = nullptr;
}

bool WhitelistMechanism::HasApp(const std::string& productName) const {
  try {
    Android::AndroidJavaClass player(Android::kEnginePlayerClass);
    auto activity = player.GetStatic<Android::AndroidJavaObject>("currentActivity");
    auto packageManager = activity.Call<Android::AndroidJavaObject>("getPackageManager");
    // Android returns null for a package that is not installed and also for one without a
    // launchable activity, so the latter counts as missing too.
    auto launchIntent = packageManager.Call<Android::AndroidJavaObject>("getLaunchIntentForPackage", productName);
    // Read before the Dispose calls, because the reference itself is the answer.
    const bool installed = static_cast<bool>(launchIntent);
    launchIntent.Dispose();
    packageManager.Dispose();
    activity.Dispose();
    player.Dispose();
    return installed;
  } catch (const Android::AndroidJavaException& error) {
    ::Engine::Debug::LogWarning(std::string("WhitelistMechanism :: cannot ask the package manager: ") + error.what(), this);
    // Callers cannot tell this failure from an app that is absent; only the log shows the
    // difference.
    return false;
  }
}

}  // namespace Vantorq::HyperCasual
