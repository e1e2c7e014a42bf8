// The Java side of analytics and crash reporting on the desktop: the analytics class with its
// instance and listener, the crash-report class, and android.os.Bundle for event parameters.
//
// Every call is written to the SDK call log ("analytics", "crash-reports"). Nothing leaves
// before consent: analytics events wait until setConsent(true) and are dropped by
// setConsent(false); handled errors wait until crash collection is enabled and are dropped when
// it is disabled. What leaves is written as a "send" line. The state belongs to the running
// engine; calls come from its main thread.
#pragma once

#include <functional>
#include <string_view>

#include "android/JavaRuntime.h"

namespace Android {

inline constexpr std::string_view kAnalyticsClass = "com.vantorq.sdk.firebase.core.Analytics";
inline constexpr std::string_view kAnalyticsListenerInterface = "com.vantorq.sdk.firebase.core.EngineProxyListener";
inline constexpr std::string_view kCrashReportsClass = "com.vantorq.sdk.firebase.FCrashlytics";
// Where the analytics instance identifier of this installation is kept, in the persistent data folder.
inline constexpr std::string_view kAnalyticsInstanceIdFile = "sdk-analytics-instance-id";

void RegisterAnalyticsClasses(const std::function<void(JavaClassDefinition)>& add);

}  // namespace Android
