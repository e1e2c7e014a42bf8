// Analytics on Android: the publisher's analytics Java class, reached through the Java bridge.
// Created by the analytics service; all calls on the main thread except the instance
// identifier, which the Java side reports on its own thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "android/AndroidJava.h"
#include "engine/async/Event.h"
#include "kit/sdkservices/AnalyticsConsent.h"
#include "kit/sdkservices/firebase/IFirebase.h"

namespace Tamrel::Firebase::Android {

class AndroidFirebase final : public IFirebase {
 public:
  static constexpr std::string_view FullName = "Tamrel.Firebase.Android.AndroidFirebase";
  static constexpr std::string_view FirebaseAnalyticsJavaClassName = "com.vantorq.sdk.firebase.core.Analytics";
  static constexpr std::string_view ListenerInterface = "com.vantorq.sdk.firebase.core.EngineProxyListener";
  // The stored flag of an event sent by LogEventOnce: "event_" + name + "_tracked".
  static std::string TrackedKey(std::string_view eventName);

  AndroidFirebase();
  ~AndroidFirebase() override;

  void LogEvent(std::string_view eventName) override;
  void LogEvent(std::string_view eventName, const EventParameters& parameters) override;
  void LogEventOnce(std::string_view eventName) override;
  void SetConsent(bool hasConsent) override;
  void SetUserId(std::string_view userID) override;
  void SetUserPropertyString(std::string_view name, std::string_view propertyString) override;
  std::string AppInstanceId() const override;
  void SetAppInstanceId(std::string appInstanceId) override;
  bool IsInitialized() const override { return isInitialized_; }
  // Registers the identifier listener, asks for the identifier and hands the analytics
  // consent to the Java side once the core has started.
  void Initialize() override;
  void Deinitialize() override;

  // Shared with the listener proxy, which writes on the Java side's thread.
  struct InstanceIdCell {
    mutable std::mutex mutex;
    std::string id;
  };

 private:
  const ::Android::AndroidJavaClass& FirebaseAnalyticsJavaClass();
  void ApplyConsent();

  bool isInitialized_ = false;
  std::optional<::Android::AndroidJavaClass> javaClass_;
  ::Android::AndroidJavaObject instance_;
  std::shared_ptr<::Android::AndroidJavaProxy> listener_;
  std::shared_ptr<InstanceIdCell> appInstanceId_;
  AnalyticsConsentFollower consent_;
  std::optional<::Engine::Delegate<>> coreStarted_;
};

}  // namespace Tamrel::Firebase::Android
