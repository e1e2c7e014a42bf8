// The installed-app filter over the Java bridge.
#include "kit/crosspromo/LocalAdFilter.h"

#include <exception>

#include "android/AndroidJava.h"

namespace Tamrel::CrossPromo {

// Takes an app as installed when the Android package manager, reached through the engine player's
// current activity, has a launch intent for its bundle id.
bool LocalAdFilter::CanShowAd(const AdFilterArgs& args) {
  try {
    const ::Android::AndroidJavaClass player(::Android::kEnginePlayerClass);
    const auto activity = player.GetStatic<::Android::AndroidJavaObject>("currentActivity");
    const auto packageManager = activity.Call<::Android::AndroidJavaObject>("getPackageManager");
    const auto launchIntent = packageManager.Call<::Android::AndroidJavaObject>("getLaunchIntentForPackage", args.bundleId);
    // An installed package with nothing to launch also gives null, so its ad is let through.
    return launchIntent.IsNull();
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace Tamrel::CrossPromo
