// Crash reporting on Android: each operation is a static call on the publisher's crash-report
// Java class; collection follows the player's analytics consent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "android/AndroidJava.h"
#include "kit/sdkservices/AnalyticsConsent.h"
#include "kit/sdkservices/firebase/IFirebaseCrashlyticsService.h"

namespace Tamrel::Firebase::Android {

class AndroidFirebaseCrashlyticsService final : public CoreService, public virtual IFirebaseCrashlyticsService {
 public:
  static constexpr std::string_view FullName = "Tamrel.Firebase.Android.AndroidFirebaseCrashlyticsService";
  static constexpr std::string_view FirebaseCrashlyticsJavaClassName = "com.vantorq.sdk.firebase.FCrashlytics";

  using IFirebaseCrashlyticsService::SetCustomKey;
  void SetCustomKey(std::string_view key, std::string_view value) override;
  void SetCustomKey(std::string_view key, std::int32_t value) override;
  void SetCustomKey(std::string_view key, float value) override;
  void SetCustomKey(std::string_view key, bool value) override;
  void LogMessage(std::string_view message) override;
  void SetUserId(std::string_view identifier) override;
  // Sends the error's type and message: "{type}: {what}".
  void LogException(const std::exception& ex) override;
  void SetCrashlyticsCollectionEnabled(bool enabled) override;
  std::string FullTypeName() const override { return std::string(FullName); }

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  const ::Android::AndroidJavaClass& FirebaseCrashlyticsJavaClass();

  std::optional<::Android::AndroidJavaClass> javaClass_;
  AnalyticsConsentFollower consent_;
};

}  // namespace Tamrel::Firebase::Android
