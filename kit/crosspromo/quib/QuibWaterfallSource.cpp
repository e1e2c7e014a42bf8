// Consent and identifier handling, the queue request with its retries, and the conversion of
// the answer into waterfalls.
#include "kit/crosspromo/quib/QuibWaterfallSource.h"

#include <atomic>
#include <mutex>

#include <fmt/format.h>

#include "engine/async/Routine.h"
#include "engine/log/Milestones.h"
#include "engine/text/UrlRedaction.h"
#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"
#include "kit/crosspromo/BannerController.h"
#include "kit/crosspromo/quib/HttpStatusName.h"
#include "kit/crosspromo/quib/QuibConfigNode.h"
#include "kit/crosspromo/quib/QuibRecords.h"
#include "kit/crosspromo/quib/SignatureRecords.h"
#include "kit/metadata/IApplicationMetadataService.h"
#include "kit/metadata/SystemLocaleProvider.h"
#include "kit/privacy/IAdvertisingIdService.h"
#include "kit/privacy/IConsentService.h"
#include "net/HttpClient.h"

namespace Tamrel::CrossPromo::Quib {

namespace {

using Privacy::ConsentStatus;
using Privacy::ConsentType;

// Counts the first request as well: three attempts have two pauses between them, so at most 6
// seconds are spent waiting, besides the requests themselves.
constexpr int MaxAttempts = 3;
constexpr float RetryDelaySeconds = 3.0f;
// A queue answer holds a few dozen ads; anything far larger is refused rather than parsed.
constexpr std::int64_t QueueResponseMaxBytes = 4LL << 20;

// Fills what all four element types share. The host asset, content assets and creation id depend
// on the asset type and are left to the ToEntry overloads.
template <class Element>
WaterfallEntry CommonEntry(const Element& element) {
  WaterfallEntry entry;
  entry.internalId = element.appId;
  entry.targetPlacement = "default";
  entry.impressionUrl = element.impressionUrl;
  entry.clickUrl = element.clickUrl;
  entry.displayName = element.appName;
  entry.mediaType = element.mediaType;
  entry.appStoreProductPageId = element.appStoreProductPageId;
  entry.alternativeClickUrl = element.alternativeClickUrl;
  return entry;
}

WaterfallEntry ToEntry(const BannerQueueResponseElement& element, const std::string& bannerHtmlContainer) {
  WaterfallEntry entry = CommonEntry(element);
  // The comparison is strict: a first size value of exactly 700 still takes the standard creative,
  // 701 takes the iPad one.
  const bool wide = BannerController::GetSupportedBannerSize().first > 700.0f;
  const std::string creative = wide ? element.assets.ipadBannerUrl : element.assets.standardBannerUrl;
  entry.hostAssetUrl = bannerHtmlContainer;
  // The banner creative goes under the "video" key as in the other units; its URL doubles as the
  // creation id.
  entry.contentAssetsUrl = {{"video", creative}};
  entry.creationId = creative;
  return entry;
}

// The unused second parameter keeps the signature equal to the banner overload, so Hand can call
// ToEntry alike for each element type. No host asset is set, as this unit has only a video.
WaterfallEntry ToEntry(const EmbeddedSquareQueueResponseElement& element, const std::string&) {
  WaterfallEntry entry = CommonEntry(element);
  entry.contentAssetsUrl = {{"video", element.assets.videoUrl}};
  entry.creationId = element.assets.videoUrl;
  return entry;
}

// The constraint admits only elements whose assets have an htmlUrl, which here means interstitial
// and rewarded ones. Banners and embedded squares go to the overloads above.
template <class Element>
  requires requires(const Element& e) { e.assets.htmlUrl; }
WaterfallEntry ToEntry(const Element& element, const std::string&) {
  WaterfallEntry entry = CommonEntry(element);
  entry.hostAssetUrl = element.assets.htmlUrl;
  entry.contentAssetsUrl = {{"video", element.assets.videoUrl}};
  entry.creationId = element.assets.videoUrl;
  return entry;
}

}  // namespace

// Lives apart from QuibWaterfallSource so that a waiting coroutine can keep it alive after the
// source is gone. The mutex is not recursive: methods copy what they need under it and release it
// before calling one another or a controller.
struct QuibWaterfallSource::State : std::enable_shared_from_this<State> {
  mutable std::mutex mutex;
  GetAdControllerFunction getAdController;
  std::shared_ptr<const QuibConfigNode> configNode;
  std::string idfa{DefaultIdfa};
  std::string idfv;
  std::string appId;
  std::unique_ptr<::Engine::Net::HttpClient> client = std::make_unique<::Engine::Net::HttpClient>();
  Privacy::IConsentService* consentService = nullptr;
  ::Engine::Event<ConsentType, ConsentStatus>::Handler consentSubscription;
  // Set by Finish and never set back. Being atomic, it can be polled without the mutex.
  std::atomic<bool> queryFinished{false};

  std::string Idfa() const {
    const std::lock_guard lock(mutex);
    return idfa;
  }
  void SetIdfa(std::string value) {
    const std::lock_guard lock(mutex);
    idfa = std::move(value);
  }
  // Returns a shared copy, so the settings a caller works with survive a Deinitialize that resets
  // the member meanwhile.
  std::shared_ptr<const QuibConfigNode> Config() const {
    const std::lock_guard lock(mutex);
    return configNode;
  }

  // Decides when the query may start. Unknown defers it to the next consent report, Granted
  // fetches the identifier first, and Denied queries at once with the identifier already held,
  // which is DefaultIdfa unless a fetch has replaced it.
  void ProcessConsentStatus(Privacy::IConsentService& consent, ConsentStatus status) {
    switch (status) {
      case ConsentStatus::Unknown: {
        // The consent service's event holds this handler. A strong pointer in it would keep the
        // state alive for as long as the subscription lasts.
        const std::weak_ptr<State> weak = weak_from_this();
        // Held across the subscription, so that a report arriving on another thread waits until
        // both the service pointer and the handler are stored and can then unsubscribe properly.
        const std::lock_guard lock(mutex);
        consentService = &consent;
        consentSubscription = consent.ConsentStatusChanged() += [weak](ConsentType type, ConsentStatus changed) {
          if (const auto state = weak.lock()) state->OnConsentStatusChanged(type, changed);
        };
        return;
      }
      case ConsentStatus::Granted: FetchIdentifierAndQuery(shared_from_this()); return;
      case ConsentStatus::Denied: QueryServiceForAds(); return;
    }
    // Reached only by a value outside the three cases. Initialize lets this exception through to
    // its caller, while OnConsentStatusChanged logs it.
    throw ArgumentOutOfRangeException("status", fmt::format("Unexpected consent status {}.", static_cast<std::int32_t>(status)));
  }

  // Handles one report per subscription and then unsubscribes. If the reported status is again
  // Unknown, ProcessConsentStatus subscribes anew.
  void OnConsentStatusChanged(ConsentType type, ConsentStatus status) {
    if (type != ConsentType::AdvertisingIdentifier) return;
    Privacy::IConsentService* consent = nullptr;
    {
      const std::lock_guard lock(mutex);
      // Taking the pointer and leaving null lets one report win: a second one that gets the lock
      // later finds null and returns below without starting another query.
      consent = std::exchange(consentService, nullptr);
      if (consent && consentSubscription) consent->ConsentStatusChanged() -= consentSubscription;
      consentSubscription = {};
    }
    if (!consent) return;  // a report racing the first one
    try {
      // Runs after the lock is released, because its branches lock the same mutex again.
      ProcessConsentStatus(*consent, status);
    } catch (const std::exception& error) {
      Log::Error(std::string("[quib] Error fetching Advertising Identifier. ") + error.what());
    }
  }

  // Members rather than static members: clang 14 cannot build static member coroutines with its
  // function sanitizer. `self` keeps the state alive while the coroutine waits.
  ::Engine::Task<void> FetchIdentifierAndQuery(std::shared_ptr<State> self) {
    // The callers drop the returned task, so a failure is logged here instead of being left in a
    // task nobody awaits.
    try {
      auto* advertisingId = Core::GetService<AdvertisingId::IAdvertisingIdService>();
      if (!advertisingId) {
        Log::Warning("[quib] Advertisements service is not available in the project, and the advertising identifier can't be fetched");
        self->SetIdfa(std::string(DefaultIdfa));
      } else {
        // The coroutine may resume long after the call, when the source has been destroyed; self
        // is what still holds the state then.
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
      }
      // Reached from the failure branches too: a missing service, an unsupported platform or a
      // reported error costs the identifier, not the query.
      self->QueryServiceForAds();
    } catch (const std::exception& error) {
      Log::Error(std::string("[quib] Error fetching Advertising Identifier. ") + error.what());
    }
  }

  // Checks the preconditions, then builds the request body and starts the routine that sends it.
  // Each early exit calls Finish, so that IsQueryFinished also turns true when nothing is sent.
  void QueryServiceForAds() {
    // One snapshot serves the whole method, so the unit flags and the service URL come from the
    // same settings.
    const auto config = Config();
    std::string app;
    {
      const std::lock_guard lock(mutex);
      app = appId;
    }
    if (app.empty()) {
      Log::Warning("[quib] App Id is not set in Quib Config Node. Won't query service for ads.");
      return Finish();
    }
    if (!config) return Finish();  // deinitialized before the identifier arrived
    // With no unit enabled the request would carry an empty "ad_units" list, so none is made.
    if (!config->queryForBanners && !config->queryForEmbeddedSquare && !config->queryForInterstitials && !config->queryForRewarded) {
      Log::Warning("[quib] There's no ad unit for which 'Use' is marked as 'true' in the Quib Config Node. Won't query service for ads.");
      return Finish();
    }
    QueuePayload payload;
    payload.idfa = Idfa();
    payload.idfv = idfv;
    payload.appId = app;
    payload.regionCode = Metadata::SystemLocaleProvider::RegionInfo().TwoLetterISORegionName();
    payload.deviceLanguage = Metadata::SystemLocaleProvider::TwoLetterISOLanguageName(Metadata::SystemLocaleProvider::CultureInfo());
    // These names must match the members ParseQueueResponse reads from "ad_units". With only
    // banners and embedded squares enabled the list is ["banner","video"].
    if (config->queryForBanners) payload.adUnits.emplace_back("banner");
    if (config->queryForEmbeddedSquare) payload.adUnits.emplace_back("video");
    if (config->queryForInterstitials) payload.adUnits.emplace_back("interstitial");
    if (config->queryForRewarded) payload.adUnits.emplace_back("rewarded");

    auto* host = Core::ComponentHost();
    if (!host) {
      Log::Error("[quib] Exception during communication with server.\nThere is no component host to run the query on.");
      return Finish();
    }
    // The body is serialized once, before the routine starts, so each attempt sends the same
    // identifier and units even if the state changes between attempts. The routine owns its url
    // and body by value, as it outlives this call.
    host->StartRoutine(QueryForAdUnitsQueue(shared_from_this(), WithPath(config->serviceUrl, "api/queue"), ToJson(payload)));
  }

  // Marks the end of the procedure whatever its outcome; it does not tell whether any ads arrived.
  void Finish() { queryFinished.store(true); }

  ::Engine::Routine QueryForAdUnitsQueue(std::shared_ptr<State> self, std::string url, std::string body) {
    ::Engine::Milestones::Write("crosspromo", "queue requested");
    try {
      // Leaves early on success, on 204 and on 400; other failures run on to the next attempt. If
      // all three fail, the sequence is request, pause, request, pause, request, error log.
      for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        Log::InfoFormat("Querying {0} on attempt {1} of {2}", ::Engine::RedactUrl(url), attempt, MaxAttempts);
        ::Engine::Net::HttpRequest request;
        request.method = ::Engine::Net::HttpMethod::Post;
        request.url = url;
        request.body = body;
        request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
        // Lets the client stop an oversized body during transfer; it reports TooLarge, handled
        // below.
        request.maxBodyBytes = QueueResponseMaxBytes;
        auto completion = self->client->Send(std::move(request))->Completion();
        const ::Engine::Net::HttpResponse response = co_await std::move(completion);
        // Stays 0 when no usable HTTP response came, for instance after a transfer error, and is
        // logged as such below.
        long status = 0;
        if (response.HasHttpResponse() && response.error == ::Engine::Net::TransferError::None) {
          status = response.statusCode;
          // The server rejected the content of the request, and a retry would send the identical
          // body, so the loop ends here.
          if (status == 400) {
            Log::Error("[quib] Bad Request. No retry attempts will be made.\nRequest sent:" + body + "\nResponse received:" + response.body);
            break;
          }
          // Has to come before the general 2xx test: 204 carries no body, and ParseQueueResponse
          // would throw on the empty text.
          if (status == 204) {
            Log::Info("[quib] queue request was successful, but no content is available for this app.");
            break;
          }
          if (status >= 200 && status < 300) {
            // An exception from parsing or from a controller lands in the catch below, outside the
            // loop, so a bad answer is not requested again.
            self->ProcessQueueResponse(response.body);
            break;
          }
        } else if (response.error == ::Engine::Net::TransferError::TooLarge) {
          // Thrown rather than retried: the exception leaves the loop, skipping the remaining
          // attempts, and is logged below.
          throw IOException("The queue response is larger than " + std::to_string(QueueResponseMaxBytes) + " bytes.");
        }
        Log::WarningFormat("[quib] Could not fetch data from server on attempt {0} of {1}. Http return code: {2}. Waiting {3} seconds to retry.",
                           fmt::make_format_args(attempt, MaxAttempts, HttpStatusName(status), RetryDelaySeconds));
        // Tested before the wait, so the last failure ends the routine without another three
        // seconds of delay.
        if (attempt == MaxAttempts) {
          Log::ErrorFormat("[quib] Could not fetch queue data after {0} failed attempts.", MaxAttempts);
          break;
        }
        co_await ::Engine::WaitForSecondsRealtime(RetryDelaySeconds);
      }
    } catch (const std::exception& error) {
      Log::Error(std::string("[quib] Exception during communication with server.\n") + error.what());
    }
    // Placed after the catch so that the success, give-up and exception paths all pass through it.
    self->Finish();
  }

  // Parses first, then copies the state under the lock and hands out the units with the lock
  // released, so a controller may call back into the source.
  void ProcessQueueResponse(const std::string& text) {
    const auto response = ParseQueueResponse(text);
    if (!response) {
      Log::Warning("[quib] Queue response was successful, but the response body is null!");
      return;
    }
    std::string app;
    GetAdControllerFunction getController;
    std::shared_ptr<const QuibConfigNode> config;
    {
      const std::lock_guard lock(mutex);
      app = appId;
      getController = getAdController;
      config = configNode;
    }
    // Only a warning: the ads are handed on in spite of the mismatch.
    if (response->appId != app) {
      Log::WarningFormat("[quib] Queue response has a different app id than queried!. Queried: `{0}` Got: `{1}`", app, response->appId);
    }
    // Settings dropped by a deinitialization: the units are still walked, and each finds no controller.
    const QuibConfigNode fallback;
    // Both choices are const objects, so flags refers to one of them without a copy; config and
    // fallback must stay in scope as long as it is used.
    const QuibConfigNode& flags = config ? *config : fallback;
    const auto& units = response->queueAdUnits;
    // The flags are applied again to the answer, so units the server sent for a disabled flag are
    // ignored. Only banners need the HTML container; the others pass an empty string.
    if (flags.queryForBanners) Hand(getController, AdUnit::Banner, units.banners, "banners", flags.bannerHtmlContainer);
    if (flags.queryForEmbeddedSquare) Hand(getController, AdUnit::EmbeddedSquare, units.embeddedSquares, "embedded squares", {});
    if (flags.queryForInterstitials) Hand(getController, AdUnit::Interstitial, units.interstitials, "interstitials", {});
    if (flags.queryForRewarded) Hand(getController, AdUnit::Rewarded, units.rewarded, "rewarded", {});
  }

  // Converts one unit's elements and gives them to its controller. With an empty queue or no
  // controller it returns before SetWaterfallsData, so whatever the controller held before is not
  // replaced, and the other units still get their turn.
  template <class Element>
  static void Hand(const GetAdControllerFunction& getController, AdUnit unit, const std::vector<Element>& elements,
                   std::string_view unitText, const std::string& bannerHtmlContainer) {
    if (elements.empty()) {
      Log::Warning("[quib] Response for " + std::string(unitText) + " was successful, but the queue is empty!");
      return;
    }
    IAdUnitController* controller = getController ? getController(unit) : nullptr;
    if (!controller) {
      Log::Error("[quib] Could not communicate with Ad Controller to set waterfalls data");
      return;
    }
    std::vector<WaterfallEntry> entries;
    entries.reserve(elements.size());
    // Overload resolution on Element picks the conversion; the server's order becomes the
    // waterfall's order.
    for (const auto& element : elements) entries.push_back(ToEntry(element, bannerHtmlContainer));
    ::Engine::Milestones::Write("crosspromo", fmt::format("{} ads: {}", ToString(unit), entries.size()));
    controller->SetWaterfallsData(entries);
  }
};

// The state must be owned by a shared_ptr from the start, since its methods call shared_from_this
// and weak_from_this.
QuibWaterfallSource::QuibWaterfallSource() : state_(std::make_shared<State>()) {}

// Releases only this object's share of the state. A running query holds its own share and goes on;
// a consent handler left behind finds its weak pointer expired.
QuibWaterfallSource::~QuibWaterfallSource() = default;

// Stores all settings before it looks at consent, because ProcessConsentStatus may start the query
// within this very call.
void QuibWaterfallSource::Initialize(GetAdControllerFunction getAdController) {
  auto config = Core::Config() ? Core::Config()->GetDeserializedPropertyTree<QuibConfigNode>(QuibConfigNode::ConfigKey) : nullptr;
  // Without stored settings a default node is used, so a null configNode elsewhere means
  // "deinitialized", not "not configured".
  if (!config) config = std::make_shared<QuibConfigNode>();
  const auto* metadata = Core::GetService<Metadata::IApplicationMetadataService>();
  {
    const std::lock_guard lock(state_->mutex);
    state_->getAdController = std::move(getAdController);
    state_->configNode = std::move(config);
    // Without a metadata service the id stays empty, and QueryServiceForAds then finishes without
    // sending anything.
    state_->appId = metadata ? metadata->StoreApplicationIdentifier() : std::string();
    // An empty idfv is written to the request as null.
    state_->idfv.clear();
  }
  Log::Info("Initializing QUIB waterfall source");

  if (auto* consent = Core::GetService<Privacy::IConsentService>()) {
    // Called after the block above has released the mutex, which the method may lock itself.
    state_->ProcessConsentStatus(*consent, consent->GetConsentStatus(ConsentType::AdvertisingIdentifier));
  } else {
    Log::Warning("[quib] Consent Service implementation is not available in project. App might be liable for using IDFA w/o consent.");
    state_->FetchIdentifierAndQuery(state_);
  }
}

// Leaves the consent subscription in place. A report that comes later can still reach
// QueryServiceForAds, which finds no settings and finishes; an answer still under way finds no
// controller function.
void QuibWaterfallSource::Deinitialize() {
  const std::lock_guard lock(state_->mutex);
  state_->getAdController = {};
  state_->configNode.reset();
}

::Engine::Task<std::shared_ptr<IAdSignature>> QuibWaterfallSource::GetSkAdNetworkSignatureAsync(std::string, AdUnit, std::uint16_t) {
  return ::Engine::Task<std::shared_ptr<IAdSignature>>::FromResult(std::make_shared<SignResponse>());
}

std::string QuibWaterfallSource::Idfa() const { return state_->Idfa(); }

bool QuibWaterfallSource::IsQueryFinished() const { return state_->queryFinished.load(); }

}  // namespace Tamrel::CrossPromo::Quib
