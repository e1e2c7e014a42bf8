// The social SDK core service: starts the SDK from its configuration node, hands it the
// player's consents (automatic app-event logging, advertiser tracking, data processing) and
// forwards app and purchase events. Owns its SDK object; main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kit/privacy/IConsentService.h"
#include "kit/sdkservices/facebook/FacebookConfigNode.h"
#include "kit/sdkservices/facebook/IFacebookService.h"
#include "sdks/SocialSdk.h"

namespace Tamrel::Facebook {

class FacebookService final : public CoreService, public virtual IFacebookService {
 public:
  static constexpr std::string_view FullName = "Tamrel.Facebook.FacebookService";

  FacebookService();
  ~FacebookService() override;

  bool IsSdkInitialized() const override;
  bool IsLoggedIn() const override;
  // Nothing when the SDK is initialized already.
  void InitializeSdk() override;
  void LogEvent(std::string_view logEventName) override;
  void LogEvent(std::string_view logEventName, std::optional<float> valueToSum, const Parameters& parameters) override;
  void LogPurchase(double purchaseValue, std::string_view currency) override;
  void LogPurchase(double purchaseValue, std::string_view currency, const Parameters& parameters) override;

  ::Engine::Event<>& SdkInitialized() override { return sdkInitialized_; }
  ::Engine::Event<>& ViewWillShow() override { return viewWillShow_; }
  ::Engine::Event<>& ViewClosed() override { return viewClosed_; }
  std::string FullTypeName() const override { return std::string(FullName); }

  // Read when the service initializes; null before.
  std::shared_ptr<Configuration::FacebookConfigNode> configNode;

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  void OnInitComplete();
  void OnHideEngine(bool hidden);
  // All three consents the SDK takes.
  void SetConsents();
  void ApplyConsent(Privacy::ConsentType consentType, Privacy::ConsentStatus consentStatus);
  void ConsentStatusChanged(Privacy::ConsentType consentType, Privacy::ConsentStatus consentStatus);

  std::unique_ptr<::Engine::SocialSdk> sdk_;
  Privacy::IConsentService* consentService_ = nullptr;
  ::Engine::Event<> sdkInitialized_;
  ::Engine::Event<> viewWillShow_;
  ::Engine::Event<> viewClosed_;
};

}  // namespace Tamrel::Facebook
