// The Java side of the advertising identifier on the desktop: "com.tamrel.gaid.GoogleAdvertisingId"
// answers its listener with the device profile's identifier and limit-ad-tracking setting.
#pragma once

#include <functional>
#include <string_view>

#include "android/JavaRuntime.h"

namespace Android {

inline constexpr std::string_view kAdvertisingIdClass = "com.tamrel.gaid.GoogleAdvertisingId";

void RegisterAdvertisingIdClasses(const std::function<void(JavaClassDefinition)>& add);

}  // namespace Android
