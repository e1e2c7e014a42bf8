// AppsFlyerProvider: starts the attribution SDK (at once, or once a custom user id arrives),
// receives the install's conversion data, turns it into analytics user properties and the
// persisted ad source, and sends the SDK metadata of the kit's modules.
//
// A component on the scene object "AppsFlyerProvider", created by the facade once analytics
// consent is answered; main thread only. The developer key goes to the SDK and nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/async/Event.h"
#include "engine/async/Routine.h"
#include "engine/core/Component.h"
#include "kit/ads/AppsFlyerProviderServices.h"
#include "kit/sdkservices/attribution/AttributionSdk.h"

namespace Engine {
class Transform;
}

namespace Vantorq::HyperCasual {

class AppsFlyerProvider : public ::Engine::Component, public Tamrel::Attribution::IAttributionReceiver {
 public:
  static constexpr std::string_view AdSourceKey = "ZELSDK_ad_source";
  static constexpr std::string_view SdkVersion = "1.50.2";

  explicit AppsFlyerProvider(AppsFlyerProviderServices services);
  ~AppsFlyerProvider() override;
  AppsFlyerProvider(const AppsFlyerProvider&) = delete;
  AppsFlyerProvider& operator=(const AppsFlyerProvider&) = delete;

  // Creates the scene object "AppsFlyerProvider" under `parent` (none: at the root) with the provider.
  static AppsFlyerProvider* Create(::Engine::Transform* parent, AppsFlyerProviderServices services);

  void Initialize(std::string_view appId, std::string_view devKey);
  void StartAppsFlyer();
  void SetCustomUserId(std::string_view id);
  void AttributeAndOpenStore(std::string_view appId, std::string_view campaign, const Tamrel::Attribution::TextMap& parameters);
  void SetUninstallToken(std::string_view token);
  void SetConsent(bool consent) { consent_ = consent; }
  void ChangeConsent(bool consent) { consent_ = consent; }
  bool Consent() const { return consent_; }

  bool HasConversionData() const { return hasConversionData_; }
  // Parsed conversion data; none until readable data has arrived.
  const std::optional<Tamrel::Attribution::ConversionData>& ConversionData() const { return conversionData_; }

  void onConversionDataSuccess(const std::string& conversionData) override;
  void onConversionDataFail(const std::string& error) override;
  void onAppOpenAttribution(const std::string& attributionData) override;
  void onAppOpenAttributionFailure(const std::string& error) override;
  void onInviteLinkGenerated(const std::string& link) override;
  void onInviteLinkGeneratedFailure(const std::string& error) override;
  void onOpenStoreLinkGenerated(const std::string& link) override;

  void OnDestroy() override;

  // Fields as the inspector would show them.
  bool useCustomUserId = false;
  bool sdkStarted = false;
  // Conversion data arrived, failed or timed out; may be raised more than once.
  ::Engine::Event<> ReceivedConversionData;

 private:
  bool CustomUserIdExpected() const;
  ::Engine::Routine ConversionTimeout();
  void SendAdditionalData();
  std::string ModuleVersion(const AppsFlyerProviderServices::ModuleTable& modules, std::string_view name) const;
  void MarkConversionData();

  AppsFlyerProviderServices services_;
  std::optional<Tamrel::Attribution::ConversionData> conversionData_;
  bool hasConversionData_ = false;
  bool consent_ = false;
  bool subscribed_ = false;
};

}  // namespace Vantorq::HyperCasual
