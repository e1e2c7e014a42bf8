// Android-side classes behind the kit's device tools: the native utility with the device's
// three-letter ISO country, android.content.Intent, the current activity's startActivity, and
// the main thread's uncaught-exception handler with java.lang.Exception.
//
// On the desktop an activity start is written to the SDK call log ("android", "startActivity",
// {"action": ...}) and an exception handed to the uncaught-exception handler is written there
// ("android", "uncaughtException", {"thread", "exception", "message"}) and to the engine's error
// log; the process goes on running.
#pragma once

#include <functional>
#include <string_view>

#include "android/JavaRuntime.h"

namespace Android {

inline constexpr std::string_view kNativeUtilityClass = "com.vantorq.sdk.utils.NativeUtility";
inline constexpr std::string_view kIntentClass = "android.content.Intent";
inline constexpr std::string_view kLooperClass = "android.os.Looper";
inline constexpr std::string_view kExceptionClass = "java.lang.Exception";
// The SDK call log's name for calls the Android system itself receives.
inline constexpr std::string_view kAndroidSystemLog = "android";

// Adds the classes above; `player` is the engine's player class, whose current activity gains
// startActivity (its other methods are answered by the activity it had).
void RegisterSystemToolClasses(const std::function<void(JavaClassDefinition)>& add, JavaClassDefinition& player);

}  // namespace Android
