// The Java side of the ad mediation's companions on the desktop: the ad-quality SDK (instance,
// initialize with the activity and the app key, user consent) and the audience network's data
// processing options, plus Java's String[] so that callers can pass an array of text.
//
// Every call is written to the SDK call log under "ad-quality" and "audience-network"; the app
// key never is (only whether one was given).
#pragma once

#include <functional>
#include <string_view>

#include "android/JavaRuntime.h"

namespace Android {

inline constexpr std::string_view kAdQualityClass = "com.ironsource.adqualitysdk.sdk.IronSourceAdQuality";
inline constexpr std::string_view kAudienceNetworkSettingsClass = "com.facebook.ads.AdSettings";
// Java's own name of String[]; constructed with its length, every element "" until set.
inline constexpr std::string_view kStringArrayClass = "[Ljava.lang.String;";

void RegisterMediationClasses(const std::function<void(JavaClassDefinition)>& add);

}  // namespace Android
