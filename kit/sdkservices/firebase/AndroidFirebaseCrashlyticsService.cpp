// Crash reporting through the Java bridge.
#include "kit/sdkservices/firebase/AndroidFirebaseCrashlyticsService.h"

#include <cxxabi.h>

#include <memory>
#include <typeinfo>

#include "engine/log/Milestones.h"
#include "kit/core/services/Core.h"

namespace Tamrel::Firebase::Android {
namespace {

// std::exception is polymorphic, so typeid gives the type of the object actually thrown, not of
// the reference. The name is then made readable through the C++ ABI.
std::string TypeName(const std::exception& ex) {
  const char* mangled = typeid(ex).name();
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter instead of
  // delete.
  const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  // If demangling fails, the raw name is used, so the report still names the type.
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

}  // namespace

const ::Android::AndroidJavaClass& AndroidFirebaseCrashlyticsService::FirebaseCrashlyticsJavaClass() {
  if (!javaClass_) javaClass_.emplace(FirebaseCrashlyticsJavaClassName);
  return *javaClass_;
}

void AndroidFirebaseCrashlyticsService::InitializeService() {
  // Resolves the Java class up front instead of at the first report.
  FirebaseCrashlyticsJavaClass();
  // Each value the follower reports switches collection on the Java side, so no other code here
  // has to check consent.
  consent_.Start(Core::GetService<Privacy::IConsentService>(), [this](bool granted) {
    FirebaseCrashlyticsJavaClass().CallStatic("setCrashlyticsCollectionEnabled", granted);
    ::Engine::Milestones::Write("analytics", granted ? "crash reports: collection on" : "crash reports: collection off");
  });
  SetIsInitialized(true);
}

void AndroidFirebaseCrashlyticsService::DeinitializeService() {
  // Stopped before the class is released: a late callback would create the class again through the
  // accessor.
  consent_.Stop();
  javaClass_.reset();
  SetIsInitialized(false);
}

void AndroidFirebaseCrashlyticsService::SetCustomKey(std::string_view key, std::string_view value) {
  FirebaseCrashlyticsJavaClass().CallStatic("setCustomKey", std::string(key), std::string(value));
}
void AndroidFirebaseCrashlyticsService::SetCustomKey(std::string_view key, std::int32_t value) {
  FirebaseCrashlyticsJavaClass().CallStatic("setCustomKey", std::string(key), static_cast<int>(value));
}
void AndroidFirebaseCrashlyticsService::SetCustomKey(std::string_view key, float value) {
  FirebaseCrashlyticsJavaClass().CallStatic("setCustomKey", std::string(key), value);
}
void AndroidFirebaseCrashlyticsService::SetCustomKey(std::string_view key, bool value) {
  FirebaseCrashlyticsJavaClass().CallStatic("setCustomKey", std::string(key), value);
}

void AndroidFirebaseCrashlyticsService::LogMessage(std::string_view message) {
  FirebaseCrashlyticsJavaClass().CallStatic("logMessage", std::string(message));
}

void AndroidFirebaseCrashlyticsService::SetUserId(std::string_view identifier) {
  FirebaseCrashlyticsJavaClass().CallStatic("setUserId", std::string(identifier));
}

void AndroidFirebaseCrashlyticsService::LogException(const std::exception& ex) {
  // An std::runtime_error with the message "disk full" is sent as "std::runtime_error: disk full".
  // Only this text crosses the bridge, with no stack trace.
  FirebaseCrashlyticsJavaClass().CallStatic("logException", TypeName(ex) + ": " + ex.what());
}

// Bypasses the follower, so its next report overrides this setting.
void AndroidFirebaseCrashlyticsService::SetCrashlyticsCollectionEnabled(bool enabled) {
  FirebaseCrashlyticsJavaClass().CallStatic("setCrashlyticsCollectionEnabled", enabled);
}

}  // namespace Tamrel::Firebase::Android
