// Desktop stand-in of the social SDK: initialization, consent settings (automatic app-event
// logging, advertiser tracking, data-processing options), app activation, app events and
// purchase events. Every call goes to the SDK call log under "social" (the client token never
// does); events are "sent" (a "send" line) only once the SDK is initialized and automatic
// app-event logging has been switched on. Until then they wait; switching it off drops them.
//
// One object per owner; use it on the main thread. Initialization completes on the main
// thread in a later frame, as the real SDK's does; the completion handler is not called after
// the object is gone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdks/SdkValues.h"

namespace Engine {

class SocialSdk {
 public:
  static constexpr std::string_view LogName = "social";

  struct InitOptions {
    std::string appId;
    std::string clientToken;  // a secret: never logged
    bool cookie = true;
    bool logging = true;
    bool status = true;
    bool xfbml = false;
    bool frictionlessRequests = true;
    std::optional<std::string> authResponse;
    std::string javascriptSdkLocale = "en_US";
    // Called with true when the SDK covers the game with a view of its own, false when it closes it.
    std::function<void(bool)> onHideEngine;
    std::function<void()> onInitComplete;
  };

  SocialSdk();
  ~SocialSdk();
  SocialSdk(const SocialSdk&) = delete;
  SocialSdk& operator=(const SocialSdk&) = delete;

  // A second call while initializing or initialized is logged and ignored.
  void Init(InitOptions options);
  bool IsInitialized() const;
  // Nobody logs in on the desktop.
  bool IsLoggedIn() const;

  void SetAutoLogAppEventsEnabled(bool enabled);
  void SetAdvertiserTrackingEnabled(bool enabled);
  void SetDataProcessingOptions(std::vector<std::string> options, int country, int state);
  void ActivateApp();
  void LogAppEvent(std::string_view name, std::optional<float> valueToSum = std::nullopt, const SdkParameters& parameters = {});
  void LogPurchase(double amount, std::string_view currency, const SdkParameters& parameters = {});

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace Engine
