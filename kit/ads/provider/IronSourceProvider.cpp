// The mediation adapter: initialization, consent and segment, the interstitial, rewarded and
// banner state machines, and the impression path from the SDK's thread to the main thread.
#include "kit/ads/provider/IronSourceProvider.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "android/AndroidJava.h"
#include "device/DeviceProfile.h"
#include "engine/async/MainThreadQueue.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Milestones.h"
#include "engine/runtime/Time.h"
#include "engine/store/PrefsStore.h"
#include "kit/ads/AdImpressionTracker.h"
#include "kit/ads/AppsFlyerProvider.h"
#include "kit/core/logger/Log.h"
#include "sdks/mediation/MediationSdk.h"

namespace Vantorq::HyperCasual {
namespace {

namespace Mediation = ::Engine::Mediation;

// Tag passed with each milestone line this adapter writes, so that the ad lines share one name.
constexpr std::string_view Milestone = "ads";
constexpr std::string_view AdQualityClass = "com.ironsource.adqualitysdk.sdk.IronSourceAdQuality";
constexpr std::string_view AudienceNetworkSettingsClass = "com.facebook.ads.AdSettings";
// JNI name of the Java type String[]; ChangeConsent uses it to build an array of length 0.
constexpr std::string_view StringArrayClass = "[Ljava.lang.String;";
// Spelled differently from AdMediationName ("IronSource"). The analytics event sends this one,
// while the impression tracker and the banner click get the other, so the two constants can't be
// merged without changing reported data.
constexpr std::string_view AnalyticsPlatform = "ironSource";

// ASCII only, whatever the process locale.
std::string Upper(std::string text) {
  // Shifts a letter from the lower-case range to the upper-case one: 't' is 116, and 116 - 97 + 65
  // = 84 is 'T'. Digits, punctuation and bytes outside a to z pass unchanged, so "True" and "true"
  // both become "TRUE".
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return text;
}

// Removes dashes, underscores and spaces and keeps the rest in order and in its own case:
// "my-Ad_source 1" becomes "myAdsource1".
std::string WithoutSeparators(std::string text) {
  std::erase_if(text, [](char c) { return c == '-' || c == '_' || c == ' '; });
  return text;
}

// A delay as the milestones show it: seconds with three decimals.
std::string Seconds(float seconds) { return fmt::format("{:.3f}", seconds); }

// Only logs. The callers catch the Java exception and carry on, so a failing Java SDK doesn't stop
// the mediation setup.
void JavaFailure(std::string_view what, const std::exception& error) {
  Tamrel::Log::Error(fmt::format("IronSourceProvider :: {} :: {}", what, error.what()));
}

}  // namespace

// The SDK's listener. The SDK holds it weakly; the adapter owns it and cuts it loose when it is
// destroyed, so a callback already queued finds no adapter and does nothing. Everything but the
// impression callback runs on the main thread.
class IronSourceProvider::Callbacks final : public Mediation::MediationListener, public std::enable_shared_from_this<Callbacks> {
 public:
  // Takes its own copy of the revenue function, because the impression callback may need it on a
  // thread where the owner must not be read.
  Callbacks(IronSourceProvider* owner, std::function<void(std::string_view, double, const Tamrel::Attribution::TextMap&)> logAdRevenue)
      : owner_(owner), logAdRevenue_(std::move(logAdRevenue)) {}

  // Main thread only.
  void Release() { owner_ = nullptr; }

  void OnInitializationCompleted() override {
    if (owner_) owner_->CompleteIronSourceInitialization();
  }
  void OnSegmentReceived(const std::string& segment) override {
    if (owner_) owner_->OnSegmentReceived(segment);
  }
  void OnInterstitialAdReady() override {
    if (owner_) owner_->OnInterstitialAdReady();
  }
  // The error details stop here: neither this handler nor the other failure handlers pass them on,
  // so the adapter's failure events can't tell the reason.
  void OnInterstitialAdLoadFailed(const Mediation::AdError&) override {
    if (owner_) owner_->OnInterstitialAdLoadFailed();
  }
  void OnInterstitialAdOpened() override {
    if (owner_) owner_->OnInterstitialAdOpened();
  }
  void OnInterstitialAdShowSucceeded() override {
    if (owner_) owner_->OnInterstitialAdShowSucceeded();
  }
  void OnInterstitialAdShowFailed(const Mediation::AdError&) override {
    if (owner_) owner_->OnInterstitialAdShowFailed();
  }
  void OnInterstitialAdClicked() override {
    if (owner_) owner_->OnInterstitialAdClicked();
  }
  void OnInterstitialAdClosed() override {
    if (owner_) owner_->OnInterstitialAdClosed();
  }
  void OnRewardedVideoAdOpened() override {
    if (owner_) owner_->OnRewardedVideoAdOpened();
  }
  void OnRewardedVideoAdClosed() override {
    if (owner_) owner_->OnRewardedVideoAdClosed();
  }
  // Only the reward's name goes on. The placement in the adapter's events is the one remembered by
  // ShowVideo.
  void OnRewardedVideoAdRewarded(const Mediation::RewardPlacement& placement) override {
    if (owner_) owner_->OnRewardedVideoAdRewarded(placement.rewardName);
  }
  void OnRewardedVideoAvailabilityChanged(bool available) override {
    if (owner_) owner_->OnRewardedVideoAvailabilityChanged(available);
  }
  void OnRewardedVideoAdStarted() override {
    // The adapter keeps no state for the start and the end of playback; the check on the owner
    // just silences the log after Release.
    if (owner_) Tamrel::Log::Info("IronSourceProvider :: VideoStartEvent");
  }
  void OnRewardedVideoAdEnded() override {
    if (owner_) Tamrel::Log::Info("IronSourceProvider :: VideoEndEvent");
  }
  void OnRewardedVideoAdShowFailed(const Mediation::AdError&) override {
    if (owner_) owner_->OnRewardedVideoAdShowFailed();
  }
  void OnBannerAdLoaded() override {
    if (owner_) owner_->OnBannerAdLoaded();
  }
  void OnBannerAdLoadFailed(const Mediation::AdError&) override {
    if (owner_) owner_->OnBannerAdLoadFailed();
  }
  void OnBannerAdClicked() override {
    if (owner_) owner_->OnBannerAdClicked();
  }

  // Any thread. The attribution revenue goes out on the calling thread; the tracker and the
  // analytics event are main-thread services, so the rest is handed over to the main thread.
  void OnImpressionDataReady(const Mediation::ImpressionData& impression) override {
    // An impression without revenue is dropped for attribution, tracker and analytics alike.
    if (!impression.revenue) return;
    // Runs before the thread check and without looking at owner_, which belongs to the main
    // thread. Moving it behind an owner_ check would be a data race when the SDK calls from its
    // own thread.
    if (logAdRevenue_) logAdRevenue_(impression.adNetwork, *impression.revenue, {{"ad_format", impression.adUnit}, {"ad_unit_name", impression.instanceName}});
    // Already on the main thread, the impression is tracked at once instead of going through the
    // queue.
    if (::Engine::MainThreadQueue::OnMainThread()) {
      if (owner_) owner_->TrackImpression(impression);
      return;
    }
    ::Engine::MainThreadQueue::Dispatch([weak = weak_from_this(), impression] {
      // The queued work holds the listener weakly and has its own copy of the impression, since
      // the SDK's reference need not outlive the callback. Two things can have happened before it
      // runs: the listener is gone, so lock gives null, or it is still held somewhere but was
      // released, so owner_ is null.
      const auto self = weak.lock();
      if (self && self->owner_) self->owner_->TrackImpression(impression);
    });
  }

 private:
  IronSourceProvider* owner_;  // read and cleared on the main thread only
  // Const and set only in the constructor, so it can be read from any thread without a lock.
  const std::function<void(std::string_view, double, const Tamrel::Attribution::TextMap&)> logAdRevenue_;
};

IronSourceProvider::IronSourceProvider(IronSourceProviderServices services) : services_(std::move(services)) {
  // An SDK handed in with the services wins; the process-wide one is only the fallback.
  if (!services_.sdk) services_.sdk = Mediation::MediationSdk::Current();
}

IronSourceProvider::~IronSourceProvider() {
  // OnDestroy may have done this already. Release only clears a pointer, so a second call changes
  // nothing; callbacks_ is null when Initialize never ran.
  if (callbacks_) callbacks_->Release();
}

IronSourceProvider* IronSourceProvider::Create(::Engine::Transform* parent, IronSourceProviderServices services) {
  auto* object = ::Engine::GameObject::Create("IronSourceProvider");
  if (parent) object->transform()->SetParent(parent, false);
  return object->AddComponent<IronSourceProvider>(std::move(services));
}

// Cuts the listener off as soon as the component is destroyed, without waiting for the destructor.
void IronSourceProvider::OnDestroy() {
  if (callbacks_) callbacks_->Release();
}

// Without a getter each parameter reads as unset: the custom segment pairs are skipped, the test
// suite stays off and the impression tracker stays on.
std::string IronSourceProvider::Parameter(std::string_view name) const {
  return services_.getParameter ? services_.getParameter(name) : std::string();
}

// Only logs; no caller changes its course on the result. A missing status function counts as
// Unknown and therefore warns too.
void IronSourceProvider::WarnIfNoIdentifierConsent() const {
  const auto status = services_.advertisingIdentifierStatus ? services_.advertisingIdentifierStatus() : Tamrel::Privacy::ConsentStatus::Unknown;
  if (status != Tamrel::Privacy::ConsentStatus::Granted) Tamrel::Log::Warning("Advertising identifier consent not granted!");
}

// Just stores the value. Initialize hands it to the SDKs through ChangeConsent, so a change made
// after Initialize needs ChangeConsent itself.
void IronSourceProvider::SetConsent(bool hasConsent) { consent = hasConsent; }

// Order matters here: the tracker, the segment, the listener, the consent, the user id and the
// metadata are all in place before Init starts the SDK. Init comes last so that its callbacks find
// a listener and a tracker, and so that it starts with the stored consent.
void IronSourceProvider::Initialize(bool autoInterstitialCaching) {
  Tamrel::Log::Info("START Init IronSource");
  interstitialCaching = autoInterstitialCaching;
  const std::string appKey = services_.getLocalParameter ? services_.getLocalParameter("IronSource_id") : std::string();
  StartAdQuality(appKey);

  impressionTracker = AdImpressionTracker::Create(transform(), services_.impressionTracker);
  impressionTracker->Initialize();

  SendSegment();

  auto& sdk = *services_.sdk;
  sdk.SetClientSideCallbacks(true);
  // callbacks_ is the reference that keeps the listener alive; dropping it would leave the SDK
  // with nothing to call.
  callbacks_ = std::make_shared<Callbacks>(this, services_.logAdRevenue);
  sdk.SetListener(callbacks_);

  isBannerVisible = false;
  bannerShowed = false;
  isBannerCaching = false;

  // Passes on what SetConsent stored, or false, the field's default, if it was never called.
  ChangeConsent(consent);
  sdk.SetUserId(services_.attributionDeviceId ? services_.attributionDeviceId() : std::string());
  // Upper makes the parameter case-insensitive: "true", "True" and "TRUE" all switch the test
  // suite on.
  if (Upper(Parameter("IS_TEST_SUITE_ON")) == "TRUE") sdk.SetMetaData("is_test_suite", "enable");
  sdk.ShouldTrackNetworkState(true);
  sdk.Init(appKey);
  Tamrel::Log::Info("END Init IronSource");
}

// Starts the ad-quality SDK through Java with the current activity and the app key. A Java
// exception from any of the steps is logged, and Initialize goes on without it.
void IronSourceProvider::StartAdQuality(const std::string& appKey) {
  try {
    const Android::AndroidJavaClass player(Android::kEnginePlayerClass);
    const auto activity = player.GetStatic<Android::AndroidJavaObject>("currentActivity");
    const auto adQuality = Android::AndroidJavaClass(AdQualityClass).CallStatic<Android::AndroidJavaObject>("getInstance");
    adQuality.Call("initialize", activity, appKey);
  } catch (const Android::AndroidJavaException& error) {
    JavaFailure("StartAdQuality", error);
  }
}

void IronSourceProvider::SendSegment() {
  Mediation::Segment segment;
  // The parameters are numbered from 1: the first pair is read from
  // "ironsource_custom_segment_name_1" and "ironsource_custom_segment_value_1", the last from the
  // keys ending in 3. A pair with either half empty is left out, without stopping the later ones.
  for (int n = 1; n <= 3; ++n) {
    const std::string name = Parameter(std::string(CustomSegmentNamePrefix) + std::to_string(n));
    const std::string value = Parameter(std::string(CustomSegmentValuePrefix) + std::to_string(n));
    if (!name.empty() && !value.empty()) segment.SetCustom(name, value);
  }
  segment.SetCustom("RAMMemory", std::to_string(Android::DeviceProfile::Current()->memory.totalMegabytes));
  // The source is read from the preferences under the attribution provider's key, so it is sent
  // only once a value has been stored there. A value stored later isn't picked up, as the segment
  // is sent only from Initialize.
  if (::Engine::PlayerPrefs::HasKey(AppsFlyerProvider::AdSourceKey)) {
    segment.SetCustom("AdSource", WithoutSeparators(::Engine::PlayerPrefs::GetString(AppsFlyerProvider::AdSourceKey)));
  }
  services_.sdk->SetSegment(segment);
}

void IronSourceProvider::OnSegmentReceived(const std::string& segment) {
  Tamrel::Log::InfoFormat("IronSourceProvider :: onSegmentReceivedEvent :: {0}", segment);
}

// Each Java call has its own try block, so that a failure in one SDK doesn't keep the consent from
// the others or from the mediation SDK.
void IronSourceProvider::ChangeConsent(bool hasConsent) {
  if (hasConsent) {
    try {
      const Android::AndroidJavaObject noOptions(StringArrayClass, 0);
      Android::AndroidJavaClass(AudienceNetworkSettingsClass).CallStatic("setDataProcessingOptions", noOptions, 0, 0);
    } catch (const Android::AndroidJavaException& error) {
      JavaFailure("SetDataProcessingOptions", error);
    }
  }
  consent = hasConsent;
  try {
    Android::AndroidJavaClass(AdQualityClass).CallStatic<Android::AndroidJavaObject>("getInstance").Call("setUserConsent", hasConsent);
  } catch (const Android::AndroidJavaException& error) {
    JavaFailure("SetUserConsent", error);
  }
  services_.sdk->SetConsent(hasConsent);
  // The flag is the inverse of consent: consent true gives "false", consent false gives "true".
  services_.sdk->SetMetaData("do_not_sell", hasConsent ? "false" : "true");
}

void IronSourceProvider::CompleteIronSourceInitialization() {
  Tamrel::Log::Info("IronSourceProvider :: CompleteIronSourceInitialization");
  // Opens the gate that the load, show and availability methods check; until now they returned
  // without touching the SDK.
  ironSourceInitialized = true;
  ::Engine::Milestones::Write(Milestone, "ads initialized");
  // Loading waits a frame, so the first request is made outside the SDK's own callback.
  if (interstitialCaching) StartCoroutine(LoadInterstitialNextFrame()).SetName("IronSourceProvider.LoadInterstitialNextFrame");
}

// --- Interstitial -------------------------------------------------------------------------

void IronSourceProvider::LoadInterstitial() {
  if (!ironSourceInitialized) return;
  WarnIfNoIdentifierConsent();
  // One load at a time, but a load that never answers must not block the format for good, so the
  // flag expires after ResetAdsCacheTime. With a load begun at 10 s, a call at 13 s returns (3 <
  // 5), while a call at 15 s clears the flag and requests again.
  if (whileCachingInterstitial) {
    if (::Engine::Time::realtimeSinceStartup() - lastInterstitialCacheTime < ResetAdsCacheTime) return;
    whileCachingInterstitial = false;
  }
  Tamrel::Log::Info("IronSourceProvider :: LoadInterstitial");
  getInterstitialRequestEvent_();
  whileCachingInterstitial = true;
  // Restarts the expiry period for the new request.
  lastInterstitialCacheTime = ::Engine::Time::realtimeSinceStartup();
  services_.sdk->LoadInterstitial();
}

::Engine::Routine IronSourceProvider::LoadInterstitialNextFrame() {
  co_await ::Engine::NextFrame();
  LoadInterstitial();
}

::Engine::Routine IronSourceProvider::RetryInterstitialAfter(float seconds) {
  co_await ::Engine::WaitForSecondsRealtime(seconds);
  // Goes through the usual guards: if another load began less than five seconds ago and is still
  // unanswered, this retry is dropped.
  LoadInterstitial();
}

void IronSourceProvider::StartCachingInterstitial() {
  WarnIfNoIdentifierConsent();
  // Needs no initialization check of its own for the load, as LoadInterstitial returns early until
  // the SDK is ready.
  if (!services_.sdk->IsInterstitialReady()) LoadInterstitial();
}

// More than a query: when no ad is loaded it also starts a load, so polling it keeps the cache
// filled. A loaded ad whose placement is capped gives false without a load, because the cap, not
// the cache, is in the way.
bool IronSourceProvider::IsInterstitialReady(const std::string& placement) {
  if (!ironSourceInitialized) return false;
  WarnIfNoIdentifierConsent();
  const bool ready = services_.sdk->IsInterstitialReady();
  if (!services_.sdk->IsInterstitialPlacementCapped(placement) && ready) return true;
  if (!ready) LoadInterstitial();
  return false;
}

void IronSourceProvider::ShowAdWithLocation(const std::string& placement) {
  if (!ironSourceInitialized) return;
  WarnIfNoIdentifierConsent();
  // An ad is already on its way or on screen. A second request would overwrite the placement that
  // the display event reports.
  if (isAdShow) return;
  // Nothing can be shown, so the call ends in a load request. Neither AdFailEvent nor EndOfAdEvent
  // is raised on this path, so a caller must not wait for them without asking IsInterstitialReady
  // first.
  if (services_.sdk->IsInterstitialPlacementCapped(placement) || !services_.sdk->IsInterstitialReady()) {
    LoadInterstitial();
    return;
  }
  // Both fields are set before the SDK call, because its callbacks depend on them: the opened
  // handler reports this placement, and the closed and failed handlers ignore a callback while
  // isAdShow is false.
  lastInterstitialPlacement = placement;
  isAdShow = true;
  services_.sdk->ShowInterstitial(placement);
}

void IronSourceProvider::OnInterstitialAdReady() {
  // A success ends the series of failures, so the next failure starts again from the shortest
  // delay.
  retryInterstitialAttempt = 0;
  whileCachingInterstitial = false;
  ::Engine::Milestones::Write(Milestone, "interstitial cached");
  interstitialCachedSuccessfulEvent_();
}

void IronSourceProvider::OnInterstitialAdLoadFailed() {
  // Has to be cleared before the retry: the first delays are shorter than the five-second expiry,
  // and LoadInterstitial would otherwise drop them.
  whileCachingInterstitial = false;
  interstitialCachedFailEvent_();
  retryInterstitialAttempt += 1;
  // The delay grows by the square root of two per failure in a row: 1.414 s, 2 s, 2.828 s, 4 s,
  // and 32 s at the tenth. The counter is a float, so odd attempts aren't rounded down by the
  // division.
  const float delay = std::pow(2.0f, retryInterstitialAttempt / 2.0f);
  ::Engine::Milestones::Write(Milestone, "interstitial failed to cache; retry in " + Seconds(delay) + " s");
  StartCoroutine(RetryInterstitialAfter(delay)).SetName("IronSourceProvider.RetryInterstitial");
}

void IronSourceProvider::OnInterstitialAdOpened() {
  ::Engine::Milestones::Write(Milestone, "interstitial shown at " + lastInterstitialPlacement);
  interstitialDisplayEvent_(lastInterstitialPlacement);
}

void IronSourceProvider::OnInterstitialAdShowSucceeded() { Tamrel::Log::Info("IronSourceProvider :: OnInterstitialAdShowSucceeded"); }

void IronSourceProvider::OnInterstitialAdClicked() {
  Tamrel::Log::Info("IronSourceProvider :: OnInterstitialAdClicked");
  interstitialClickedEvent_();
}

void IronSourceProvider::OnInterstitialAdClosed() {
  Tamrel::Log::Info("IronSourceProvider :: OnInterstitialAdClosed");
  // Lets one show end only once: a repeated close, or a close after a failed show, raises nothing.
  // The flag is cleared before the event, so a subscriber asking for another ad isn't turned away
  // by ShowAdWithLocation.
  if (!isAdShow) return;
  isAdShow = false;
  ::Engine::Milestones::Write(Milestone, "interstitial closed");
  endOfAdEvent_();
  // Fetches the next ad right after this one, whatever interstitialCaching says; that flag only
  // governs the first load.
  LoadInterstitial();
}

void IronSourceProvider::OnInterstitialAdShowFailed() {
  // The same one-time guard as for the close, so a show ends in either AdFailEvent or
  // EndOfAdEvent, not both.
  if (!isAdShow) return;
  isAdShow = false;
  ::Engine::Milestones::Write(Milestone, "interstitial failed to show");
  adFailEvent_();
  LoadInterstitial();
}

// --- Rewarded video -----------------------------------------------------------------------

bool IronSourceProvider::IsVideoAvailable(const std::string& placement) {
  if (!ironSourceInitialized) return false;
  WarnIfNoIdentifierConsent();
  // Unlike the interstitial check, this one starts no load; the adapter never requests rewarded
  // videos and only reacts to the SDK's availability changes.
  return services_.sdk->IsRewardedVideoAvailable() && !services_.sdk->IsRewardedVideoPlacementCapped(placement);
}

bool IronSourceProvider::IsVideoShowed() { return isVideoShowed; }

void IronSourceProvider::ShowVideo(const std::string& placement) {
  if (!ironSourceInitialized) return;
  WarnIfNoIdentifierConsent();
  Tamrel::Log::Info("IronSourceProvider :: ShowVideoForCoin :: " + placement);
  // Stored before the availability check, because the failure event reports it even if no video is
  // shown.
  lastRewardedPlacement = placement;
  if (IsVideoAvailable(placement)) {
    isVideoShowed = true;
    OnGetVideoRequestEvent();
    // Forgets the reward of the previous video; otherwise a video closed early would count as a
    // success.
    wasRewarded = false;
    ::Engine::PlayerPrefs::SetInt(ShowedVideoKey, ::Engine::PlayerPrefs::GetInt(ShowedVideoKey) + 1);
    services_.sdk->ShowRewardedVideo(placement);
    Tamrel::Log::Info("IronSourceProvider :: showRewardedVideo OK");
    return;
  }
  Tamrel::Log::Info("IronSourceProvider :: showRewardedVideo FAIL");
  ::Engine::Milestones::Write(Milestone, "rewarded failed to show at " + placement + " (none available)");
  // The failure is raised a frame later, so ShowVideo has returned to its caller before
  // subscribers hear of it.
  StartCoroutine(RaiseVideoFailNextFrame()).SetName("IronSourceProvider.RaiseVideoFail");
}

::Engine::Routine IronSourceProvider::RaiseVideoFailNextFrame() {
  co_await ::Engine::NextFrame();
  // The placement is read when the coroutine resumes, not when the failure happened.
  videoFailEvent_(lastRewardedPlacement);
}

void IronSourceProvider::OnRewardedVideoAdOpened() {
  Tamrel::Log::Info("IronSourceProvider :: RewardedVideoAdOpenedEvent");
  ::Engine::Milestones::Write(Milestone, "rewarded shown at " + lastRewardedPlacement);
  OnVideoDisplayEvent();
}

void IronSourceProvider::OnRewardedVideoAdRewarded(const std::string& rewardName) {
  Tamrel::Log::Info("IronSourceProvider :: RewardedVideoAdRewardedEvent :: " + rewardName);
  ::Engine::Milestones::Write(Milestone, "reward granted: " + rewardName);
  // Only notes the reward. VideoSuccessEvent waits for the close, so a subscriber isn't told while
  // the video is still on screen.
  wasRewarded = true;
}

void IronSourceProvider::OnRewardedVideoAdClosed() {
  Tamrel::Log::Info("IronSourceProvider :: RewardedVideoAdClosedEvent");
  // The video counts as gone at once, while its outcome, success or cancel, follows a second
  // later.
  isVideoShowed = false;
  ::Engine::Milestones::Write(Milestone, "rewarded closed");
  StartCoroutine(FinishVideoAfterClose()).SetName("IronSourceProvider.FinishVideoAfterClose");
}

// A reward that arrives within a second after the close still counts.
::Engine::Routine IronSourceProvider::FinishVideoAfterClose() {
  co_await ::Engine::WaitForSecondsRealtime(1.0f);
  // With a close at 20.0 s and the reward at 20.4 s, this check at 21.0 s finds the flag set and
  // raises success. With no reward by then, the stored count of canceled videos goes up by one.
  if (wasRewarded) {
    videoSuccessEvent_();
  } else {
    ::Engine::PlayerPrefs::SetInt(CanceledVideoKey, ::Engine::PlayerPrefs::GetInt(CanceledVideoKey) + 1);
    videoCanceledEvent_();
  }
}

// Takes back what ShowVideo did in advance: the showing flag is cleared and the stored count of
// shown videos goes down by one, so a count of 7 that became 8 is 7 again.
void IronSourceProvider::OnRewardedVideoAdShowFailed() {
  Tamrel::Log::Info("IronSourceProvider :: VideoFailEvent");
  isVideoShowed = false;
  ::Engine::Milestones::Write(Milestone, "rewarded failed to show at " + lastRewardedPlacement);
  StartCoroutine(RaiseVideoFailNextFrame()).SetName("IronSourceProvider.RaiseVideoFail");
  ::Engine::PlayerPrefs::SetInt(ShowedVideoKey, ::Engine::PlayerPrefs::GetInt(ShowedVideoKey) - 1);
}

void IronSourceProvider::OnRewardedVideoAvailabilityChanged(bool available) {
  Tamrel::Log::Info(std::string("IronSourceProvider :: VideoAvailabilityChangedEvent :: ") + (available ? "True" : "False"));
  ::Engine::Milestones::Write(Milestone, available ? "rewarded cached" : "rewarded failed to cache");
  if (available) {
    OnVideoCachedSuccessfulEvent();
  } else {
    OnVideoCachedFailEvent();
  }
}

void IronSourceProvider::OnGetVideoRequestEvent() { getVideoRequestEvent_(); }
void IronSourceProvider::OnVideoCachedSuccessfulEvent() { videoCachedSuccessfulEvent_(); }
void IronSourceProvider::OnVideoCachedFailEvent() { videoCachedFailEvent_(); }
void IronSourceProvider::OnVideoClickEvent() { videoClickEvent_(); }
void IronSourceProvider::OnVideoDisplayEvent() { videoDisplayEvent_(lastRewardedPlacement); }

// --- Banner -------------------------------------------------------------------------------

void IronSourceProvider::LoadBanner() {
  // Before initialization the request isn't lost: the poll calls back into this method each
  // second, and this branch starts the next poll until the SDK is ready.
  if (!ironSourceInitialized) {
    StartCoroutine(PollBannerLoad()).SetName("IronSourceProvider.PollBannerLoad");
    return;
  }
  isBannerCaching = true;
  isBannerCached = false;
  lastBannerCacheTime = ::Engine::Time::realtimeSinceStartup();
  services_.sdk->LoadBanner(Mediation::BannerSize::Smart, Mediation::BannerPosition::Bottom);
}

// Once a second until the SDK is ready.
::Engine::Routine IronSourceProvider::PollBannerLoad() {
  co_await ::Engine::WaitForSecondsRealtime(1.0f);
  // Several early requests can leave several polls running. The first to get through sets
  // isBannerCaching, and the others then end here instead of loading again.
  if (!isBannerCached && !isBannerCaching) LoadBanner();
}

void IronSourceProvider::ShowBanner() {
  WarnIfNoIdentifierConsent();
  if (isBannerCaching) {
    // The same expiry as for the interstitial: with a load begun at 40 s, a call at 43 s returns,
    // and one at 46 s starts a new load.
    if (::Engine::Time::realtimeSinceStartup() - lastBannerCacheTime < ResetAdsCacheTime) return;
    isBannerCaching = false;
  }
  bannerShowed = true;
  // A banner that was loaded and then hidden is displayed again without a new load, as hiding
  // leaves isBannerCached set.
  if (isBannerCached) {
    isBannerVisible = true;
    bannerShowEvent_();
    services_.sdk->DisplayBanner();
  } else {
    LoadBanner();
  }
}

void IronSourceProvider::HideBanner() {
  if (isBannerCaching) {
    // A load in flight isn't aborted. Clearing the wish to show makes OnBannerAdLoaded hide the
    // banner when it arrives.
    bannerShowed = false;
  } else if (isBannerCached) {
    HideBannerAd();
  }
}

void IronSourceProvider::HideBannerAd() {
  if (!ironSourceInitialized) return;
  isBannerVisible = false;
  services_.sdk->HideBanner();
  // BannerHideEvent follows a frame later, after the caller of the hide has returned.
  StartCoroutine(RaiseBannerHideNextFrame()).SetName("IronSourceProvider.RaiseBannerHide");
}

::Engine::Routine IronSourceProvider::RaiseBannerHideNextFrame() {
  co_await ::Engine::NextFrame();
  Tamrel::Log::Info("IronSourceProvider OnBannerHide");
  bannerHideEvent_();
}

void IronSourceProvider::OnBannerAdLoaded() {
  ::Engine::Milestones::Write(Milestone, "banner cached");
  bannerShowEvent_();
  isBannerVisible = true;
  isBannerCached = true;
  isBannerCaching = false;
  // bannerShowed holds what the game last asked for. If HideBanner came during the load, the fresh
  // banner is hidden but stays cached for the next ShowBanner.
  if (bannerShowed) {
    bannerShowEvent_();
  } else {
    isBannerVisible = false;
    HideBannerAd();
  }
}

void IronSourceProvider::OnBannerAdLoadFailed() {
  // Drops the failed banner before the flags are reset, so the reload below starts from a clean
  // state.
  services_.sdk->DestroyBanner();
  isBannerVisible = false;
  isBannerCached = false;
  isBannerCaching = false;
  ::Engine::Milestones::Write(Milestone, "banner failed to cache");
  bannerIsNotShownEvent_();
  // Reloads only while the banner is still wanted, and on the next frame, so the SDK isn't asked
  // for a new banner from inside its failure callback.
  if (bannerShowed) StartCoroutine(LoadBannerNextFrame()).SetName("IronSourceProvider.LoadBannerNextFrame");
}

::Engine::Routine IronSourceProvider::LoadBannerNextFrame() {
  co_await ::Engine::NextFrame();
  LoadBanner();
}

// The name sent is the mediation's fixed one, not that of the network that filled the banner.
void IronSourceProvider::OnBannerAdClicked() { clickOnBannerEvent_(std::string(AdMediationName)); }

// --- Impressions and the application ------------------------------------------------------

void IronSourceProvider::TrackImpression(const Mediation::ImpressionData& impression) {
  // Guards the dereference below for this method's own sake, although the listener already filters
  // such impressions.
  if (!impression.revenue) return;
  const double revenue = *impression.revenue;
  // Only the exact text "TRUE" turns the tracker off. The analytics event below is sent either
  // way.
  if (Parameter("ZELSDK_DISABLE_SENDING_IMPRESSION_DATA_IS") != "TRUE" && impressionTracker != nullptr) {
    impressionTracker->TrackImpression(impression.allData, AdMediationName, revenue);
  }
  if (services_.logAnalyticsEvent) {
    // Here "ad_unit_name" carries the placement, while the attribution service gets the instance
    // name under the same key, so the two reports can't be joined on it.
    services_.logAnalyticsEvent("ad_impression", {{"ad_platform", std::string(AnalyticsPlatform)},
                                                  {"ad_source", impression.adNetwork},
                                                  {"ad_format", impression.adUnit},
                                                  {"ad_unit_name", impression.placement},
                                                  {"currency", std::string("USD")},
                                                  {"value", revenue}});
  }
}

// Passes both directions on, true for pause and false for resume, so that the SDK can follow the
// application's state.
void IronSourceProvider::OnApplicationPause(bool paused) { services_.sdk->OnApplicationPause(paused); }

}  // namespace Vantorq::HyperCasual
