// The social SDK service: start-up, the consent table and event forwarding.
#include "kit/sdkservices/facebook/FacebookService.h"

#include <fmt/format.h>

#include "engine/log/Milestones.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"

namespace Tamrel::Facebook {

using Privacy::ConsentStatus;
using Privacy::ConsentType;

namespace {
// Runs the social SDK: start-up reads the settings, subscribes to consent changes and initializes
// the SDK, whose completion callback applies the consents, activates the app and raises the
// initialized event. Consent answers that come before the SDK is up are ignored, because the
// completion callback reads the current statuses anyway. App events and purchases are handed
// straight to the SDK.
constexpr std::string_view kDefaultCurrency = "USD";
}  // namespace

FacebookService::FacebookService() : sdk_(std::make_unique<::Engine::SocialSdk>()) {}

FacebookService::~FacebookService() = default;

void FacebookService::InitializeService() {
  const auto& config = Core::Config();
  // Without an application configuration a default node is used. Its initializeAutomatically is
  // true, so the SDK is still started, and IsValid logs the empty appId and clientToken.
  configNode = config ? config->GetDeserializedPropertyTree<Configuration::FacebookConfigNode>(Configuration::FacebookConfigNode::ConfigKey)
                      : std::make_shared<Configuration::FacebookConfigNode>();
  consentService_ = Core::GetService<Privacy::IConsentService>();
  if (consentService_ != nullptr)
    consentService_->ConsentStatusChanged() += ::Engine::Delegate<ConsentType, ConsentStatus>(this, &FacebookService::ConsentStatusChanged);
  if (!IsSdkInitialized() && configNode->initializeAutomatically) InitializeSdk();
  // Marks the service as ready whether or not the SDK has started. With initializeAutomatically
  // off, the SDK waits for a call to InitializeSdk.
  SetIsInitialized(true);
}

void FacebookService::DeinitializeService() {
  // Uses the pointer kept at start-up and not a new lookup, so the removal goes to the service
  // that was subscribed to. The SDK itself is left running, which is why InitializeService asks
  // IsSdkInitialized before starting it.
  if (consentService_ != nullptr)
    consentService_->ConsentStatusChanged() -= ::Engine::Delegate<ConsentType, ConsentStatus>(this, &FacebookService::ConsentStatusChanged);
  consentService_ = nullptr;
  SetIsInitialized(false);
}

bool FacebookService::IsSdkInitialized() const { return sdk_->IsInitialized(); }
bool FacebookService::IsLoggedIn() const { return sdk_->IsLoggedIn(); }

void FacebookService::InitializeSdk() {
  if (IsSdkInitialized()) return;
  // Covers a call made before InitializeService has loaded the settings.
  if (!configNode) configNode = std::make_shared<Configuration::FacebookConfigNode>();
  // An invalid node is reported; the SDK still starts with what the node holds.
  configNode->IsValid();
  ::Engine::SocialSdk::InitOptions options;
  options.appId = configNode->appId;
  options.clientToken = configNode->clientToken;
  options.cookie = configNode->cookie;
  // The SDK's own logging follows the kit's level: it is on only when Info messages are shown.
  options.logging = Log::CanDisplayLog(Log::Severity::Info);
  options.status = configNode->status;
  options.xfbml = configNode->xfbml;
  options.frictionlessRequests = true;
  options.authResponse.reset();
  options.javascriptSdkLocale = "en_US";
  // Both callbacks hold a bare pointer to this service, so neither may run after it is destroyed.
  options.onHideEngine = [this](bool hidden) { OnHideEngine(hidden); };
  options.onInitComplete = [this] { OnInitComplete(); };
  sdk_->Init(std::move(options));
}

void FacebookService::OnInitComplete() {
  Log::InfoFormat("{0} :: {1}", "FacebookService", "OnInitComplete");
  // The consents go in before ActivateApp, so that the activation already runs under the player's
  // answers. The event is raised last, so its listeners find the SDK with consents applied.
  SetConsents();
  sdk_->ActivateApp();
  ::Engine::Milestones::Write("analytics", "social SDK initialized");
  sdkInitialized_();
}

void FacebookService::OnHideEngine(bool hidden) {
  Log::InfoFormat("{0} :: {1} :: isEngineHidden={2}", "FacebookService", "OnHideEngine", hidden);
  // The SDK reports on the engine while the events speak of the SDK's view, so the sense is
  // reversed: a hidden engine means the view is about to show.
  if (hidden) {
    viewWillShow_();
  } else {
    viewClosed_();
  }
}

void FacebookService::SetConsents() {
  auto* consent = Core::GetService<Privacy::IConsentService>();
  if (consent == nullptr) return;
  // These are the types ApplyConsent handles. One added there has to be added here too, or an
  // answer given before the SDK started would not reach it.
  for (const ConsentType type : {ConsentType::Analytics, ConsentType::AdvertisingIdentifier, ConsentType::PrivacyPolicy})
    ApplyConsent(type, consent->GetConsentStatus(type));
}

void FacebookService::ConsentStatusChanged(ConsentType consentType, ConsentStatus consentStatus) {
  if (IsSdkInitialized()) ApplyConsent(consentType, consentStatus);
}

void FacebookService::ApplyConsent(ConsentType consentType, ConsentStatus consentStatus) {
  // Unknown leaves the SDK's setting as it is and does not count as a denial.
  if (consentStatus == ConsentStatus::Unknown) return;
  const bool granted = consentStatus == ConsentStatus::Granted;
  switch (consentType) {
    case ConsentType::Analytics:
      sdk_->SetAutoLogAppEventsEnabled(granted);
      break;
    case ConsentType::AdvertisingIdentifier:
      sdk_->SetAdvertiserTrackingEnabled(granted);
      break;
    case ConsentType::PrivacyPolicy:
      if (granted) sdk_->SetDataProcessingOptions({}, 0, 0);
      break;
    default:
      break;
  }
}

void FacebookService::LogEvent(std::string_view logEventName) { sdk_->LogAppEvent(logEventName); }

void FacebookService::LogEvent(std::string_view logEventName, std::optional<float> valueToSum, const Parameters& parameters) {
  sdk_->LogAppEvent(logEventName, valueToSum, parameters);
}

void FacebookService::LogPurchase(double purchaseValue, std::string_view currency) { LogPurchase(purchaseValue, currency, {}); }

void FacebookService::LogPurchase(double purchaseValue, std::string_view currency, const Parameters& parameters) {
  // An empty currency is replaced, so a purchase of 4.99 with no currency is sent as 4.99 USD. The
  // milestone is written from the same value and shows what was sent.
  const std::string_view sent = currency.empty() ? kDefaultCurrency : currency;
  sdk_->LogPurchase(purchaseValue, sent, parameters);
  ::Engine::Milestones::Write("analytics", fmt::format("social purchase {} {}", purchaseValue, sent));
}

}  // namespace Tamrel::Facebook
