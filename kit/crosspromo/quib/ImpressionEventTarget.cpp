// Consent-dependent identifiers and the display event report.
#include "kit/crosspromo/quib/ImpressionEventTarget.h"

#include <atomic>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "engine/log/Milestones.h"
#include "engine/runtime/Application.h"
#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/Diagnostics.h"
#include "kit/crosspromo/quib/EventPayload.h"
#include "kit/crosspromo/quib/HttpStatusName.h"
#include "kit/crosspromo/quib/QuibConfigNode.h"
#include "kit/privacy/IAdvertisingIdService.h"
#include "kit/privacy/IConsentService.h"
#include "net/HttpClient.h"

namespace Tamrel::CrossPromo::Quib {

using Privacy::ConsentStatus;
using Privacy::ConsentType;

// Holds what the impression target shares with its running coroutines, and carries out the
// identifier fetch and the event post. Initialize applies the current consent status and
// subscribes to changes; a grant starts a fetch that stores the identifier under the mutex.
// ExecuteImpression reads that identifier, checks consent again, fills the payload and awaits
// SendRequest. Coroutines hold a shared pointer to this state and the consent handler a weak one,
// so a fetch or post can finish after the target is gone, while the subscription does not prolong
// the state's life.
struct QuibImpressionTarget::State : std::enable_shared_from_this<State> {
  mutable std::mutex mutex;
  std::string idfa{DefaultIdfa};
  std::string idfv;
  std::string appId;
  ::Engine::Net::HttpClient httpClient;
  // A count rather than a flag, because a second grant can start a fetch before the first has
  // ended.
  std::atomic<int> fetching{0};  // identifier fetches under way
  Privacy::IConsentService* consentService = nullptr;
  ::Engine::Event<ConsentType, ConsentStatus>::Handler consentSubscription;

  std::string Idfa() const {
    const std::lock_guard lock(mutex);
    return idfa;
  }
  void SetIdfa(std::string value) {
    const std::lock_guard lock(mutex);
    idfa = std::move(value);
  }

  // Fire and forget; the state outlives a target destroyed meanwhile. (Member coroutines rather
  // than static ones: clang 14 can't emit static coroutines under its function sanitizer.)
  ::Engine::Task<void> FetchIdentifier() {
    // Keeps the state alive across the co_await below, when the target may already have been
    // destroyed.
    const auto self = shared_from_this();
    ++self->fetching;
    // Serves as a scope guard: shared_ptr runs its deleter even for a null pointer, so the count
    // drops on co_return, on an exception and at the normal end.
    const std::shared_ptr<void> done(nullptr, [self](void*) { --self->fetching; });
    try {
      auto* advertisingId = Core::GetService<AdvertisingId::IAdvertisingIdService>();
      if (!advertisingId) {
        self->SetIdfa(std::string(DefaultIdfa));
        co_return;
      }
      const AdvertisingId::AdvertisingIdInfo info = co_await advertisingId->GetAdvertisingIdInfoAsync();
      if (!info.IsSupported) {
        Log::Info("[quib] This platform does not support advertising identifier.");
        self->SetIdfa(std::string(DefaultIdfa));
      } else if (!info.ErrorMessage.empty()) {
        Log::Error("[quib] There was an error fetching advertising identifier " + info.ErrorMessage);
        self->SetIdfa(std::string(DefaultIdfa));
      } else {
        self->SetIdfa(info.Id);
      }
    } catch (const std::exception& error) {
      // Follow does not await this task, so errors are logged here. The identifier stored before
      // the failure stays in place.
      Log::Error(std::string("[quib] Error fetching Advertising Identifier. ") + error.what());
    }
  }

  ::Engine::Task<void> SendRequest(EventPayload payload);

  // False for a status outside the enumeration (reported through the diagnostics policy).
  bool Follow(ConsentStatus status) {
    switch (status) {
      case ConsentStatus::Granted: FetchIdentifier(); return true;
      case ConsentStatus::Unknown:
      // The stored identifier is left as it is; ExecuteImpression substitutes the default one when
      // it sends.
      case ConsentStatus::Denied: return true;
    }
    Exceptions::Throw(ArgumentOutOfRangeException("status", "Unsupported consent status."));
    return false;
  }
};

::Engine::Task<void> QuibImpressionTarget::State::SendRequest(EventPayload payload) {
  // Holds the state, and with it the HTTP client, until the post has finished.
  const auto state = shared_from_this();
  try {
    auto config = Core::Config() ? Core::Config()->GetDeserializedPropertyTree<QuibConfigNode>(QuibConfigNode::ConfigKey) : nullptr;
    // Without a configuration or a node for this connector, the built-in server URL is used.
    const std::string serviceUrl = config ? config->serviceUrl : std::string(QuibConfigNode::DefaultServiceUrl);
    const std::string body = ToJson(payload);
    std::vector<::Engine::Net::HttpHeader> headers{{"Content-Type", "application/json; charset=utf-8"}};
    const auto response = co_await state->httpClient.Post(WithPath(serviceUrl, "api/event"), body, std::move(headers));
    // Only a transfer error with no HTTP response counts as a failed transfer; if a response did
    // arrive, its status decides below.
    if (response.error != ::Engine::Net::TransferError::None && !response.HasHttpResponse()) {
      Log::WarningFormat("[quib] Failed to send impression event.\nException:{0}\nMessage:\n{1}", std::string("Engine.Net.HttpClient"),
                         response.errorMessage);
    } else if (response.IsSuccess()) {
      ::Engine::Milestones::Write("crosspromo", "display event: " + payload.adUnitType + " " + payload.promotedAppId);
    } else {
      Log::ErrorFormat("[quib] Impression event failed server-side.\nHttp code:{0}\nMessage:\n{1}\nPayload: {2}",
                       HttpStatusName(response.statusCode), response.body, body);
    }
  } catch (const std::exception& error) {
    // Errors end here, so the awaiting ExecuteImpression does not see them.
    Log::ErrorFormat("[quib] Impression event failed client-side.\nException:{0}\nMessage:\n{1}", typeid(error).name(), error.what());
  }
}

QuibImpressionTarget::QuibImpressionTarget() : state_(std::make_shared<State>()) {}

QuibImpressionTarget::~QuibImpressionTarget() { Deinitialize(); }

std::string QuibImpressionTarget::Idfa() const { return state_->Idfa(); }
bool QuibImpressionTarget::IsFetchingIdentifier() const { return state_->fetching.load() > 0; }
const std::string& QuibImpressionTarget::AppId() const { return state_->appId; }

void QuibImpressionTarget::Initialize() {
  state_->appId = ::Engine::Application::identifier();
  // Nothing here fills this field afterwards, so it goes out as null.
  state_->idfv.clear();
  auto* consent = Core::GetService<Privacy::IConsentService>();
  if (!consent) {
    Log::Warning("[quib] Consent Service implementation is not available in project. App might be liable for using IDFA w/o consent.");
    // With no service to ask, the identifier is fetched straight away and no subscription is made.
    state_->FetchIdentifier();
    return;
  }
  // The present status is applied explicitly; the handler below deals with later changes.
  state_->Follow(consent->GetConsentStatus(ConsentType::AdvertisingIdentifier));
  state_->consentService = consent;
  // Capturing a shared pointer would keep the state alive for as long as the service holds the
  // handler.
  std::weak_ptr<State> weak = state_;
  state_->consentSubscription = consent->ConsentStatusChanged() += [weak](ConsentType type, ConsentStatus status) {
    const auto state = weak.lock();
    if (!state || type != ConsentType::AdvertisingIdentifier) return;
    state->Follow(status);
  };
}

void QuibImpressionTarget::Deinitialize() {
  // Unsubscribing needs both the service and the handler, so it comes before they are cleared. A
  // second call, such as the destructor's after an explicit one, then does nothing.
  if (state_->consentService && state_->consentSubscription) state_->consentService->ConsentStatusChanged() -= state_->consentSubscription;
  state_->consentService = nullptr;
  state_->consentSubscription = {};
}

::Engine::Task<bool> QuibImpressionTarget::ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) {
  if (!adInfo.impressionTrackingUrl.empty()) co_return false;
  std::string idfa = state_->Idfa();
  if (auto* consent = Core::GetService<Privacy::IConsentService>()) {
    if (consent->GetConsentStatus(ConsentType::Analytics) == ConsentStatus::Denied) co_return false;
    // Consent is read again at sending time because the stored identifier survives a withdrawal.
    // With Denied, the event still goes out, but with the all-zero default.
    switch (consent->GetConsentStatus(ConsentType::AdvertisingIdentifier)) {
      case ConsentStatus::Granted: break;
      case ConsentStatus::Unknown:
      case ConsentStatus::Denied: idfa = std::string(DefaultIdfa); break;
      default: throw ArgumentOutOfRangeException("status", "Unsupported consent status.");
    }
  }
  const auto placement = PlacementName(adUnit);
  // An unknown ad unit is refused before any payload is built or sent.
  if (!placement) throw ArgumentOutOfRangeException("adUnit", "Unsupported ad unit.");
  EventPayload payload;
  payload.idfa = std::move(idfa);
  payload.idfv = state_->idfv;
  payload.appId = state_->appId;
  payload.eventType = "display";
  payload.adUnitType = *placement;
  payload.promotedAppName = adInfo.promotedAppName;
  payload.promotedAppId = adInfo.promotedAppId;
  payload.promotedAppType = adInfo.promotedMediaType;
  payload.clickTrackingUrl = adInfo.clickTrackingUrl;
  // The ad's creationId is what travels under the "asset" key.
  payload.assetUrl = adInfo.creationId;
  co_await state_->SendRequest(std::move(payload));
  // True means that a report was attempted, not that the server accepted it.
  co_return true;
}

}  // namespace Tamrel::CrossPromo::Quib
