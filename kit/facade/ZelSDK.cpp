// Facade start-up, the gates before ads, parameters, review mode, pause and teardown.
#include "kit/facade/ZelSDK.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "android/appservices/RemoteConfigWrapper.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Time.h"
#include "engine/store/PrefsStore.h"
#include "kit/ads/AnalyticsTracker.h"
#include "kit/ads/AppsFlyerProvider.h"
#include "kit/ads/mechanisms/AdMechanismServices.h"
#include "kit/ads/mechanisms/BannerMechanism.h"
#include "kit/ads/mechanisms/InterstitialMechanism.h"
#include "kit/ads/mechanisms/RewardedMechanism.h"
#include "kit/ads/provider/IronSourceProvider.h"
#include "kit/core/config/ConfigTools.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"
#include "kit/facade/tools/AndroidShortcuts.h"
#include "kit/facade/tools/DeviceRegionMechanism.h"
#include "kit/facade/tools/FPSCounter.h"
#include "kit/facade/tools/TesterGUI.h"
#include "kit/facade/tools/WhitelistMechanism.h"
#include "kit/facade/tools/ZelCoreModules.h"
#include "kit/facade/tools/ZelSDKVersion.h"
#include "kit/privacy/IConsentService.h"
#include "kit/remoteconfig/IFirebaseRemoteConfigService.h"
#include "kit/sdkservices/attribution/AttributionSdk.h"
#include "kit/sdkservices/facebook/IFacebookService.h"
#include "kit/sdkservices/firebase/IFirebaseCrashlyticsService.h"

namespace Vantorq::HyperCasual {

namespace {

using Tamrel::Privacy::ConsentStatus;
using Tamrel::Privacy::ConsentType;
using Tamrel::Privacy::IConsentService;
using RemoteService = Tamrel::Firebase::IFirebaseRemoteConfigService;

// Boots the facade object and holds ads back until a chain of gates has opened. StartZelSDK loads
// the packaged settings and builds the mechanisms; once the core is ready, OnCoreInitialization
// and later consent changes run CheckAndInitProviders, which creates the attribution provider and
// then launches the routine leading to InitAds. Provider and mechanism events are passed on as the
// facade's own events, some of them tracked on the way. Game calls such as ShowRewarded go through
// Instance, which starts the facade on first use. The static instance, wasDestroyed and
// initializationComplete are shared without a lock.
constexpr std::string_view Milestone = "kit";
constexpr double DefaultDeeplinkWait = 6.0;

IConsentService* ConsentService() { return Core::GetService<IConsentService>(); }
RemoteService* RemoteConfigService() { return Core::GetService<RemoteService>(); }

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// A gate passed, with the real time since start-up.
void WriteGate(std::string_view what) {
  ::Engine::Milestones::Write(Milestone, std::string(what) + " at " + Seconds(::Engine::Time::realtimeSinceStartupAsDouble()));
}

// Changes ASCII letters only and ignores the locale, so "False" and "false" both compare equal to
// "FALSE".
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

::Engine::Ref<ZelSDK> ZelSDK::instance;
bool ZelSDK::wasDestroyed = false;
bool ZelSDK::initializationComplete = false;
KitServers ZelSDK::servers;

// An empty base is rejected before anything changes; KitServers::At returns one for an unusable
// URL. Call this before StartZelSDK: the probe URL is read there, and the impression server's in
// CreateProviderObject, so a later choice does not reach trackers already built.
void ZelSDK::UseServers(KitServers chosen) {
  if (chosen.empty()) throw std::invalid_argument("UseServers needs a server base URL");
  servers = std::move(chosen);
  const nlohmann::ordered_json overrides = {
      {"CrossPromo.Quib", {{"serviceUrl", servers.CrossPromoServiceUrl()}, {"bannerHtmlContainer", servers.BannerHtmlContainer()}}},
  };
  Tamrel::Config::ConfigTools::SetRunOverrides(overrides.dump());
  // The Java side's remote-configuration wrapper fetches the parameter map of this app.
  Android::RemoteConfigWrapper::Configure({servers.RemoteConfigUrl(::Engine::Application::identifier())});
}

// ---- start-up -------------------------------------------------------------------------------

void ZelSDK::StartZelSDK() {
  // A destroyed facade is not started again in the same run; wasDestroyed stays set until
  // ResetClassStateForTests clears it.
  if (wasDestroyed || instance) return;
  auto* go = ::Engine::GameObject::Create("ZelSDK");
  // Set before the rest of the start-up because GetLocalParameter reads through instance, and
  // because a nested call to Instance must find this object instead of entering StartZelSDK again.
  instance = go->AddComponent<ZelSDK>();
  ::Engine::Object::DontDestroyOnLoad(go);
  ZelSDK& self = *instance;
  // Has to precede the mechanisms, whose getParameter callback falls back to these packaged
  // values.
  self.LoadConfiguration();

  self.interstitialMechanism = InterstitialMechanism::Create(go->transform(), self.MechanismServices());
  self.interstitialMechanism->Initialize();
  self.rewardedMechanism = RewardedMechanism::Create(go->transform(), self.MechanismServices());
  self.rewardedMechanism->Initialize();
  // Wired at once rather than at ad initialization, so that a request made before the ads have
  // started still ends in its fail event instead of never ending.
  self.SetMechanismEvents();

  // A missing key counts as 1, so the first run sees a first session and writes 0 for the runs
  // after it. isFirstSession keeps the answer for this run, where ShouldWaitBeforeIS needs it.
  if (::Engine::PlayerPrefs::GetInt(FirstSessionKey, 1) == 1) {
    self.isFirstSession = true;
    ::Engine::PlayerPrefs::SetInt(FirstSessionKey, 0);
  }

  auto* whitelist = ::Engine::GameObject::Create("WhitelistMechanism");
  whitelist->transform()->SetParent(go->transform(), false);
  self.whitelistMechanism = whitelist->AddComponent<WhitelistMechanism>();
  auto* region = ::Engine::GameObject::Create("DeviceRegionMechanism");
  region->transform()->SetParent(go->transform(), false);
  self.deviceRegionMechanism = region->AddComponent<DeviceRegionMechanism>();

  AnalyticsTrackerServices trackerServices = AnalyticsTrackerServices::FromCore();
  // Without chosen servers the probe URL from FromCore stands.
  if (!servers.empty()) trackerServices.connectivityProbeUrl = servers.ProbeUrl();
  self.analyticsTracker = AnalyticsTracker::Create(go->transform(), std::move(trackerServices));
  WriteGate(self.isFirstSession ? "facade started, first session" : "facade started");

  // A core that is already up has raised its event, so the handler is called by hand. The
  // subscription below is still needed for a core that starts later or starts again.
  if (Core::IsInitialized()) self.OnCoreInitialization();
  Core::InitializationSucceeded += ::Engine::Delegate<>(&self, &ZelSDK::OnCoreInitialization);
  Core::WillDeinitialize += ::Engine::Delegate<>(&self, &ZelSDK::OnCoreDeinitialization);
}

// If loading fails, configuration stays empty, GetLocalParameter returns an empty string for every
// key, and switches compared with "TRUE" read as off.
void ZelSDK::LoadConfiguration() { configuration = LocalConfiguration::Load(); }

// The callbacks capture nothing and go through static functions, so they hold no pointer to this
// object. Parameters and the ads flag are looked up at each call, which lets a mechanism built at
// start-up see remote values that arrive later.
AdMechanismServices ZelSDK::MechanismServices() const {
  AdMechanismServices services = AdMechanismServices::FromCore();
  services.getParameter = [](const std::string& key) { return GetParameter(key); };
  services.adsInitializationComplete = [] { return initializationComplete; };
  services.showBanner = [] { ShowBanner(); };
  services.hideBanner = [] { HideBanner(); };
  // These are the addresses of the facade's own events, the ones that end a fullscreen ad; display
  // and click events are left out because the ad is still open then.
  services.fullscreenAdEnded = {&InterstitialCloseEvent, &InterstitialFailEvent, &VideoCancelEvent, &VideoFailEvent, &VideoSuccessEvent};
  return services;
}

void ZelSDK::OnCoreInitialization() {
  Tamrel::Log::Info("ZelSDK :: OnCoreInitialization");
  WriteGate("core ready");
  // The flag keeps a repeated core start from adding a second consent handler;
  // OnCoreDeinitialization clears it together with the subscription.
  if (!consentSubscribed) {
    if (IConsentService* consent = ConsentService()) {
      consent->ConsentStatusChanged() += ::Engine::Delegate<ConsentType, ConsentStatus>(this, &ZelSDK::OnConsentStatusChanged);
      consentSubscribed = true;
    }
  }
  if (RemoteService* remote = RemoteConfigService()) {
    // Either the service is ready and the handler runs now, or the handler waits for the event.
    // Both ways lead to a single handler that starts the fetch.
    if (remote->IsRemoteConfigInitialized()) {
      Tamrel::Log::Info("ZelSDK :: OnCoreInitialization :: IsRemoteConfigInitialized");
      OnFirebaseRemoteConfigInitializedSuccessfulEvent();
    } else {
      remote->FirebaseRemoteConfigInitializedSuccessful() +=
          ::Engine::Delegate<>(this, &ZelSDK::OnFirebaseRemoteConfigInitializedSuccessfulEvent);
    }
  }
  WriteCrashReportKeys();
  // Consent may have been settled in an earlier run, in which case no change event need follow, so
  // the gates are tried here as well.
  CheckAndInitProviders();
  InitTesterGUI();
  if (auto* social = Core::GetService<Tamrel::Facebook::IFacebookService>()) {
    if (social->IsSdkInitialized())
      OnFbInitComplete();
    else
      social->SdkInitialized() += ::Engine::Delegate<>(this, &ZelSDK::OnFbInitComplete);
  }
}

// Also called by OnDestroy, possibly after the core has already gone down; the flag makes the
// second call harmless. Clearing it lets the next core start subscribe again.
void ZelSDK::OnCoreDeinitialization() {
  if (!consentSubscribed) return;
  if (IConsentService* consent = ConsentService())
    consent->ConsentStatusChanged() -= ::Engine::Delegate<ConsentType, ConsentStatus>(this, &ZelSDK::OnConsentStatusChanged);
  consentSubscribed = false;
}

void ZelSDK::WriteCrashReportKeys() {
  auto* crash = Core::GetService<Tamrel::Firebase::IFirebaseCrashlyticsService>();
  if (!crash) return;
  crash->SetCustomKey("ZelSDK Version", std::string_view(ZelSDKVersion::Version));
  for (const auto& [name, version] : ZelCoreModules::Modules()) crash->SetCustomKey(name, std::string_view(version));
}

void ZelSDK::OnFirebaseRemoteConfigInitializedSuccessfulEvent() {
  RemoteService* remote = RemoteConfigService();
  if (!remote) return;
  // Unsubscribes first, so a repeated event does not start another fetch. When
  // OnCoreInitialization called this directly there is nothing to remove.
  remote->FirebaseRemoteConfigInitializedSuccessful() -=
      ::Engine::Delegate<>(this, &ZelSDK::OnFirebaseRemoteConfigInitializedSuccessfulEvent);
  Tamrel::Log::Info("ZelSDK :: OnFirebaseRemoteConfigInitializedSuccessfulEvent");
  Tamrel::Log::Info("ZelSDK :: FetchRemoteConfig");
  WriteGate("remote configuration ready, fetching");
  remote->FetchRemoteConfig();
}

void ZelSDK::OnFbInitComplete() {
  if (auto* social = Core::GetService<Tamrel::Facebook::IFacebookService>())
    social->SdkInitialized() -= ::Engine::Delegate<>(this, &ZelSDK::OnFbInitComplete);
  FbInitComplete();
}

// ---- the gates ------------------------------------------------------------------------------

void ZelSDK::OnConsentStatusChanged(ConsentType, ConsentStatus) { CheckAndInitProviders(); }

// With no popup to wait for, the gate is open. Otherwise any settled answer opens it, a refusal
// included; a missing consent service keeps it shut.
bool ZelSDK::CheckIfIdfaReady() const {
  if (!shouldWaitForAttPopup) return true;
  IConsentService* consent = ConsentService();
  return consent && consent->GetConsentStatus(ConsentType::AdvertisingIdentifier) != ConsentStatus::Unknown;
}

// Runs again at every core start and consent change, so each step checks whether it has been done.
// While analytics consent is Unknown, just the banner mechanism is created; once it is settled,
// the attribution provider is made and the same pass can go on to the ads, which require that
// provider.
void ZelSDK::CheckAndInitProviders() {
  IConsentService* consent = ConsentService();
  if (consent && consent->GetConsentStatus(ConsentType::Analytics) != ConsentStatus::Unknown && !appsFlyer && CheckIfIdfaReady())
    InitAppsFlyer();
  // The lookup by object name is the guard: while an object called "BannerMechanism" is found, no
  // second one is created.
  if (!::Engine::GameObject::Find("BannerMechanism")) InitBannerMechanism();
  if (!adsInitialized && appsFlyer && CheckIfIdfaReady()) {
    RemoteService* remote = RemoteConfigService();
    // The switch is read from the packaged settings, because remote values are the very thing
    // being waited for. With "TRUE" and nothing loaded yet, the ads start from a load event; with
    // any other value, or once loading has succeeded, they start now. The match is exact and
    // case-sensitive.
    if (GetLocalParameter("initialize_after_remote_config") == "TRUE" && !(remote && remote->IsRemoteConfigLoaded())) {
      if (remote) {
        WriteGate("waiting for the remote configuration");
        remote->RemoteConfigLoadingSucceeded() +=
            ::Engine::Delegate<const std::map<std::string, std::string>&>(this, &ZelSDK::WaitForFetchSuccessfulConfig);
        remote->RemoteConfigLoadingFailed() += ::Engine::Delegate<>(this, &ZelSDK::WaitForFetchFailConfig);
      }
    } else {
      StartCoroutine(WaitBeforeInitAdsProvider());
    }
  }
  if (analyticsTracker) analyticsTracker->TrackNoTablet();
}

// The delivered map is not needed, since GetParameter reads the loaded values from the service.
void ZelSDK::WaitForFetchSuccessfulConfig(const std::map<std::string, std::string>&) { WaitForFetchFailConfig(); }

// Serves success and failure alike: a failed fetch must not hold the ads back, it just leaves them
// with the packaged values. Both subscriptions go together because either outcome ends the wait.
void ZelSDK::WaitForFetchFailConfig() {
  if (RemoteService* remote = RemoteConfigService()) {
    remote->RemoteConfigLoadingSucceeded() -=
        ::Engine::Delegate<const std::map<std::string, std::string>&>(this, &ZelSDK::WaitForFetchSuccessfulConfig);
    remote->RemoteConfigLoadingFailed() -= ::Engine::Delegate<>(this, &ZelSDK::WaitForFetchFailConfig);
  }
  StartCoroutine(WaitBeforeInitAdsProvider());
}

// Gives the timed wait of a first session, or nothing when no such wait applies. The time is read
// under "deeplink_wait_time" if that key is packaged, else under "deepling_wait_time", and is 6
// seconds if neither is there.
std::optional<double> ZelSDK::ShouldWaitBeforeIS() const {
  if (!isFirstSession || GetLocalParameter("wait_for_deeplink") != "TRUE") return std::nullopt;
  const std::string key = configuration && configuration->Contains("deeplink_wait_time") ? "deeplink_wait_time" : "deepling_wait_time";
  if (!configuration || !configuration->Contains(key)) return DefaultDeeplinkWait;
  const std::string text = GetLocalParameter(key);
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text has to be a number: "4.5" gives 4.5, while "4s" stops at the 's' and falls back
  // to 6, as does an empty text.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return DefaultDeeplinkWait;
  return seconds;
}

::Engine::Routine ZelSDK::WaitBeforeInitAdsProvider() {
  // Set before the first wait, so that a consent change during the waits below does not make
  // CheckAndInitProviders launch the routine again. It means launched, not finished;
  // initializationComplete marks the real start.
  adsInitialized = true;
  WriteGate("ad start-up launched");
  co_await ::Engine::EndOfFrame();
  if (const auto wait = ShouldWaitBeforeIS()) {
    WriteGate("first session: waiting " + Seconds(*wait) + " for attribution");
    // Counts real time, so a game that changes its time scale does not stretch or freeze the wait.
    co_await ::Engine::WaitForSecondsRealtime(static_cast<float>(*wait));
  }
  // Applies to later sessions too, which skip the timed wait. A first session set to 4.5 waits
  // that long, then goes straight on if the data has arrived; otherwise InitAds runs when
  // ReceivedConversionData is raised, with no time limit here.
  if (GetLocalParameter("wait_for_deeplink") == "TRUE" && appsFlyer && !appsFlyer->HasConversionData()) {
    WriteGate("waiting for attribution data");
    appsFlyer->ReceivedConversionData += ::Engine::Delegate<>(this, &ZelSDK::InitAds);
    co_return;
  }
  InitAds();
}

// Reached from the routine or from the attribution event. The subscriptions are dropped first, so
// that later conversion data does not call it again.
void ZelSDK::InitAds() {
  if (appsFlyer) {
    appsFlyer->ReceivedConversionData -= ::Engine::Delegate<>(this, &ZelSDK::InitAds);
    appsFlyer->ReceivedConversionData -= ::Engine::Delegate<>(this, &ZelSDK::InitAds);
  }
  IConsentService* consent = ConsentService();
  if (!consent) return;
  // Lets one call through even if several paths lead here, so a single ads provider is created.
  // The flag is set after the consent check, so a missing service does not mark the ads as
  // started.
  if (initializationComplete) return;
  initializationComplete = true;
  WriteGate("ad initialization");
  // Listeners run at this point, with the flag already true but before the provider object exists.
  InitializationStartEvent();
  const bool manual = GetLocalParameter("manual_interstitial_caching") == "TRUE";
  CreateProviderObject();
  // Anything but Granted, Unknown included, is passed on as no consent.
  adsProvider->SetConsent(consent->GetConsentStatus(ConsentType::PrivacyPolicy) == ConsentStatus::Granted);
  SetAdEvents();
  // Events and mechanisms are connected before Initialize, so whatever the provider raises while
  // starting already has its receivers. The banner is checked for null, whereas the other two
  // mechanisms were created in StartZelSDK.
  if (BannerMechanism* banner = BannerMechanism::Instance()) banner->SetAdsProvider(adsProvider);
  interstitialMechanism->SetAdsProvider(adsProvider);
  rewardedMechanism->SetAdsProvider(adsProvider);
  adsProvider->Initialize(!manual);
}

void ZelSDK::CreateProviderObject() {
  IronSourceProviderServices services = IronSourceProviderServices::FromCore();
  services.getParameter = [](std::string_view key) { return GetParameter(std::string(key)); };
  services.getLocalParameter = [](std::string_view key) { return GetLocalParameter(std::string(key)); };
  // The packaged or default impression server stays in place unless UseServers has chosen one.
  if (!servers.empty()) services.impressionTracker.impressionServerUrl = servers.ImpressionServerUrl();
  services.impressionTracker.appId = [] { return GetAppId(); };
  services.impressionTracker.attributionDeviceId = [] { return Tamrel::Attribution::AttributionSdk::GetDeviceId(); };
  services.impressionTracker.sendAttributionEvent = [](std::string_view name) { Tamrel::Attribution::AttributionSdk::sendEvent(name); };
  adsProvider = IronSourceProvider::Create(gameObject()->transform(), std::move(services));
}

// Needs adsProvider, so it has to follow CreateProviderObject.
void ZelSDK::SetAdEvents() { adsProvider->BannerShowEvent() += ::Engine::Delegate<>(this, &ZelSDK::OnProviderBannerShow); }

void ZelSDK::SetMechanismEvents() {
  interstitialMechanism->InterstitialCloseEvent += ::Engine::Delegate<>(this, &ZelSDK::OnInterstitialClose);
  interstitialMechanism->InterstitialDisplayEvent += ::Engine::Delegate<std::string>(this, &ZelSDK::OnInterstitialDisplay);
  interstitialMechanism->InterstitialClickEvent += ::Engine::Delegate<>(this, &ZelSDK::OnInterstitialClick);
  interstitialMechanism->InterstitialFailEvent += ::Engine::Delegate<>(this, &ZelSDK::OnInterstitialFail);
  rewardedMechanism->VideoCachedSuccessfulEvent += ::Engine::Delegate<>(this, &ZelSDK::OnVideoCachedSuccessful);
  rewardedMechanism->VideoCanceledEvent += ::Engine::Delegate<>(this, &ZelSDK::OnVideoCanceled);
  rewardedMechanism->VideoClickEvent += ::Engine::Delegate<>(this, &ZelSDK::OnVideoClick);
  rewardedMechanism->VideoSuccessEvent += ::Engine::Delegate<>(this, &ZelSDK::OnVideoSuccess);
  rewardedMechanism->VideoFailEvent += ::Engine::Delegate<std::string>(this, &ZelSDK::OnVideoFail);
  rewardedMechanism->VideoDisplayEvent += ::Engine::Delegate<std::string>(this, &ZelSDK::OnVideoDisplay);
}

void ZelSDK::OnInterstitialClose() { InterstitialCloseEvent(); }

void ZelSDK::OnInterstitialDisplay(std::string placement) {
  // Tracking comes before the facade event, so the display is recorded before game code runs in
  // response.
  if (analyticsTracker) analyticsTracker->TrackDisplay(AdType::interstitial, placement);
  InterstitialDisplayEvent();
}

void ZelSDK::OnInterstitialClick() { InterstitialClickEvent(); }

void ZelSDK::OnInterstitialFail() { InterstitialFailEvent(); }

void ZelSDK::OnVideoCachedSuccessful() {
  if (analyticsTracker) analyticsTracker->TrackFill(AdType::rewarded);
}

void ZelSDK::OnVideoCanceled() {
  VideoCancelEvent();
  if (analyticsTracker) analyticsTracker->TrackFill(AdType::rewarded);
}

void ZelSDK::OnVideoClick() { VideoClickEvent(); }

void ZelSDK::OnVideoSuccess() { VideoSuccessEvent(); }

void ZelSDK::OnVideoFail(std::string placement) {
  if (analyticsTracker) analyticsTracker->TrackAdFail(AdType::rewarded, placement);
  VideoFailEvent();
}

void ZelSDK::OnVideoDisplay(std::string placement) {
  if (analyticsTracker) analyticsTracker->TrackDisplay(AdType::rewarded, placement);
  VideoDisplayEvent();
}

void ZelSDK::OnProviderBannerShow() {
  if (analyticsTracker) analyticsTracker->TrackDisplay(AdType::banner, "");
  BannerDisplayEvent();
}

// A banner display reaches the game by two routes, from the ads provider and from the banner
// mechanism; the provider's is the one tracked here.
void ZelSDK::OnBannerShown() { BannerDisplayEvent(); }

void ZelSDK::InitBannerMechanism() {
  BannerMechanism* banner = BannerMechanism::Create(gameObject()->transform(), MechanismServices());
  banner->BannerShown += ::Engine::Delegate<>(this, &ZelSDK::OnBannerShown);
}

void ZelSDK::InitAppsFlyer() {
  AppsFlyerProviderServices services = AppsFlyerProviderServices::FromCore();
  // Limited to packaged values, as the provider may be created before any remote configuration has
  // loaded.
  services.packagedParameter = [](std::string_view key) { return GetLocalParameter(std::string(key)); };
  services.modules = [] {
    AppsFlyerProviderServices::ModuleTable table;
    for (const auto& [name, version] : ZelCoreModules::Modules()) table.emplace_back(name, version);
    return table;
  };
  services.ironSourceAdapterPresent = true;
  appsFlyer = AppsFlyerProvider::Create(gameObject()->transform(), std::move(services));
  // Subscribed before Initialize, so that conversion data delivered early is not missed.
  appsFlyer->ReceivedConversionData += ::Engine::Delegate<>(this, &ZelSDK::OnReceivedConversionData);
  const std::string appId = GetLocalParameter("AppsFlyer_appId");
  const std::string devKey = GetLocalParameter("AppsFlyer_devKey");
  // With either value missing the provider is created but not initialized. appsFlyer is set all
  // the same, and CheckAndInitProviders takes that as its condition for going on to the ads.
  if (appId.empty() || devKey.empty())
    Tamrel::Log::Warning("ZelSDK :: attribution needs AppsFlyer_appId and AppsFlyer_devKey in the packaged configuration");
  else
    appsFlyer->Initialize(appId, devKey);
  WriteGate("attribution provider created");
  // Hands over an id that SetCustomUserId stored before the provider existed.
  if (!customUserId.empty()) appsFlyer->SetCustomUserId(customUserId);
}

void ZelSDK::OnReceivedConversionData() {
  // The event carries no data itself; the handler fetches it from the provider and stays silent if
  // there is none.
  if (appsFlyer && appsFlyer->ConversionData()) ReceivedConversionData(*appsFlyer->ConversionData());
}

void ZelSDK::InitTesterGUI() {
  RemoteService* remote = RemoteConfigService();
  // testerSubscribed is not reset after the fetch, so the overlay is decided by the first fetch
  // result, even if the core starts again.
  if (!remote || testerSubscribed) return;
  testerSubscribed = true;
  remote->RemoteConfigLoadingSucceeded() += ::Engine::Delegate<const std::map<std::string, std::string>&>(this, &ZelSDK::OnTesterFetchSucceeded);
  remote->RemoteConfigLoadingFailed() += ::Engine::Delegate<>(this, &ZelSDK::OnTesterFetchFailed);
}

void ZelSDK::OnTesterFetchFailed() {
  if (RemoteService* remote = RemoteConfigService()) {
    remote->RemoteConfigLoadingSucceeded() -=
        ::Engine::Delegate<const std::map<std::string, std::string>&>(this, &ZelSDK::OnTesterFetchSucceeded);
    remote->RemoteConfigLoadingFailed() -= ::Engine::Delegate<>(this, &ZelSDK::OnTesterFetchFailed);
  }
}

void ZelSDK::OnTesterFetchSucceeded(const std::map<std::string, std::string>&) {
  // Borrowed for its unsubscribing, which drops both handlers; no failure is meant. The switch is
  // read afterwards through GetParameter, so a fetched value can turn the overlay on.
  OnTesterFetchFailed();
  if (GetParameter("TESTER_GUI_ON") != "TRUE") return;
  auto* tester = ::Engine::GameObject::Create("TesterGUI");
  tester->transform()->SetParent(gameObject()->transform(), false);
  tester->AddComponent<TesterGUI>();
  WriteGate("tester overlay created");
}

// ---- parameters -----------------------------------------------------------------------------

std::string ZelSDK::GetParameter(const std::string& key) {
  std::string remote = GetRemoteParameter(key);
  // An empty remote value counts as absent: remote "" with packaged "TRUE" gives "TRUE". The
  // answer for a key can therefore change once the remote configuration has loaded.
  return remote.empty() ? GetLocalParameter(key) : remote;
}

std::string ZelSDK::GetRemoteParameter(const std::string& key) {
  const auto* remote = RemoteConfigService();
  if (!remote || !remote->IsRemoteConfigLoaded()) return {};
  const auto values = remote->RemoteConfig();
  const auto found = values.find(key);
  return found == values.end() ? std::string() : found->second;
}

std::string ZelSDK::GetLocalParameter(const std::string& key) {
  // Looks at instance directly instead of calling Instance, so reading a parameter does not start
  // the facade. Before the start and after destruction the result is empty.
  if (wasDestroyed || !instance || !instance->configuration) return {};
  return instance->configuration->Get(key);
}

// Callers must check for null, which is what they get once the facade has been destroyed.
ZelSDK* ZelSDK::Instance() {
  if (wasDestroyed) return nullptr;
  if (!instance) StartZelSDK();
  return instance.get();
}

// ---- privacy --------------------------------------------------------------------------------

void ZelSDK::SetCustomUserId(const std::string& id) {
  ZelSDK* facade = Instance();
  if (!facade) return;
  // Stored as well as forwarded, because the provider may not exist until consent is settled;
  // InitAppsFlyer then picks the id up.
  facade->customUserId = id;
  if (facade->appsFlyer) facade->appsFlyer->SetCustomUserId(id);
}

::Engine::Task<void> ZelSDK::ShowConsent() {
  // Calling Instance first makes sure the facade is started, so that it can react when the answer
  // changes a consent status. The advertising identifier is not part of this request;
  // ShowIdfaPopupInReview asks for it.
  IConsentService* consent = Instance() ? ConsentService() : nullptr;
  if (!consent) co_return;
  co_await consent->AskForConsentAsync(ConsentType::PrivacyPolicy | ConsentType::Analytics);
}

// Logs a warning and does not stop the caller: an ad request goes on while consent is still
// undefined.
void ZelSDK::CheckIfConsentDefined() {
  IConsentService* consent = ConsentService();
  if (!consent) return;
  if (consent->GetConsentStatus(ConsentType::PrivacyPolicy) == ConsentStatus::Unknown ||
      consent->GetConsentStatus(ConsentType::AdvertisingIdentifier) == ConsentStatus::Unknown)
    Tamrel::Log::Warning(std::string(UndefinedConsentMessage));
}

void ZelSDK::SetReviewMode(bool reviewMode) {
  ZelSDK* facade = Instance();
  if (!facade || !reviewMode || facade->reviewPopupShowed) return;
  // The popup is on by default: a missing parameter is an empty string and passes, while "FALSE"
  // in any letter case turns it off. This check precedes the flag, so a call it stops does not use
  // up the one popup.
  if (Upper(GetParameter("ZELSDK_SHOW_IDFA_POPUP")) == "FALSE") return;
  facade->reviewPopupShowed = true;
  facade->ShowIdfaPopupInReview();
}

::Engine::Task<void> ZelSDK::ShowIdfaPopupInReview() {
  IConsentService* consent = ConsentService();
  // A refusal already given is respected; Unknown and other statuses go on to the request.
  if (!consent || consent->GetConsentStatus(ConsentType::AdvertisingIdentifier) == ConsentStatus::Denied) co_return;
  try {
    co_await consent->AskForConsentAsync(ConsentType::AdvertisingIdentifier);
  } catch (const std::exception&) {
    ::Engine::Debug::LogError("Error while showing popup");
  }
}

// ---- ads ------------------------------------------------------------------------------------

bool ZelSDK::IsInterstitialReady(const std::string& placement) {
  ZelSDK* facade = Instance();
  if (!facade || !facade->interstitialMechanism) return false;
  CheckIfConsentDefined();
  return facade->interstitialMechanism->IsInterstitialReady(placement);
}

void ZelSDK::ShowInterstitial(const std::string& placement) {
  ZelSDK* facade = Instance();
  if (!facade || !facade->interstitialMechanism) return;
  CheckIfConsentDefined();
  // Only a ready ad clears the banner: a request that will fail leaves it where it is.
  if (facade->interstitialMechanism->IsInterstitialReady(placement))
    if (BannerMechanism* banner = BannerMechanism::Instance()) banner->FullscreenAdShowed();
  // Called whether or not an ad is ready, since an unready request is meant to end in the fail
  // event that the game waits for.
  facade->interstitialMechanism->ShowInterstitial(placement);
}

void ZelSDK::StartCachingInterstitial() {
  ZelSDK* facade = Instance();
  if (facade && facade->interstitialMechanism) facade->interstitialMechanism->StartCachingInterstitial();
}

bool ZelSDK::IsRewardedReady(const std::string& placement, bool crossPromoAllowed) {
  ZelSDK* facade = Instance();
  if (!facade || !facade->rewardedMechanism) return false;
  CheckIfConsentDefined();
  return facade->rewardedMechanism->IsRewardedReady(placement, crossPromoAllowed);
}

void ZelSDK::ShowRewarded(const std::string& placement) {
  ZelSDK* facade = Instance();
  if (!facade || !facade->rewardedMechanism) return;
  CheckIfConsentDefined();
  // Passing true counts a cross-promotion video as ready too, so the banner also makes way for one
  // of those.
  if (IsRewardedReady(placement, true))
    if (BannerMechanism* banner = BannerMechanism::Instance()) banner->FullscreenAdShowed();
  facade->rewardedMechanism->ShowRewarded(placement);
}

bool ZelSDK::IsRewardedShowed() {
  ZelSDK* facade = Instance();
  return facade && facade->rewardedMechanism && facade->rewardedMechanism->IsRewardedShowed();
}

void ZelSDK::ShowBanner() {
  if (!Instance()) return;
  BannerMechanism* banner = BannerMechanism::Instance();
  // A request that comes before the banner mechanism exists is dropped, not remembered.
  if (!banner) return;
  CheckIfConsentDefined();
  banner->ShowBanner();
}

void ZelSDK::HideBanner() {
  if (!Instance()) return;
  if (BannerMechanism* banner = BannerMechanism::Instance()) banner->HideBanner(true);
}

void ZelSDK::TrackNoRewardedVideo(const std::string& placement) {
  ZelSDK* facade = Instance();
  if (facade && facade->analyticsTracker) facade->analyticsTracker->TrackAdFail(AdType::rewarded, placement);
}

// ---- device and tools -----------------------------------------------------------------------

std::string ZelSDK::GetDeviceRegion() {
  ZelSDK* facade = Instance();
  return facade && facade->deviceRegionMechanism ? facade->deviceRegionMechanism->GetDeviceLocalization() : std::string();
}

void ZelSDK::ShowWifiSettings() {
  if (Instance()) AndroidShortcuts::ShowWifiSettings();
}

void ZelSDK::ShowFPSCounter() {
  ZelSDK* facade = Instance();
  // The stored object doubles as the guard against a second counter; HideFPSCounter resets it to
  // null so that the next call can create a new one.
  if (!facade || facade->fpsCounter) return;
  facade->fpsCounter = ::Engine::GameObject::Create("fpsCounter");
  facade->fpsCounter->transform()->SetParent(facade->gameObject()->transform(), false);
  facade->fpsCounter->AddComponent<FPSCounter>();
}

void ZelSDK::HideFPSCounter() {
  ZelSDK* facade = Instance();
  if (!facade || !facade->fpsCounter) return;
  ::Engine::Object::Destroy(facade->fpsCounter);
  facade->fpsCounter = nullptr;
}

// ---- lifetime -------------------------------------------------------------------------------

void ZelSDK::OnApplicationPause(bool paused) {
  // Raised on the change from paused to running, so a first call with false raises nothing, while
  // true followed by false raises it once. isPaused is updated after the listeners have run.
  if (isPaused && !paused) BackFromBackgroundEvent();
  isPaused = paused;
}

void ZelSDK::OnDestroy() {
  // Every facade object lets go of the core's events, the live one and any left over.
  Core::InitializationSucceeded -= ::Engine::Delegate<>(this, &ZelSDK::OnCoreInitialization);
  Core::WillDeinitialize -= ::Engine::Delegate<>(this, &ZelSDK::OnCoreDeinitialization);
  // Removes the consent handler as well, since a delegate left behind would point to a destroyed
  // object.
  OnCoreDeinitialization();
  // Just the current instance closes the facade for the rest of the run; a leftover object going
  // away does not make Instance return null.
  if (instance.get() == this) wasDestroyed = true;
}

void ZelSDK::ResetClassStateForTests() {
  // Cleared first and without destroying the object. When that object is destroyed later,
  // OnDestroy no longer finds it in instance and leaves wasDestroyed false for the next test. The
  // stored first-session value is not reset here.
  instance = nullptr;
  wasDestroyed = false;
  initializationComplete = false;
  servers = {};
  InterstitialDisplayEvent.Clear();
  InterstitialCloseEvent.Clear();
  InterstitialClickEvent.Clear();
  InterstitialFailEvent.Clear();
  VideoDisplayEvent.Clear();
  VideoSuccessEvent.Clear();
  VideoCancelEvent.Clear();
  VideoFailEvent.Clear();
  VideoClickEvent.Clear();
  BannerDisplayEvent.Clear();
  InitializationStartEvent.Clear();
  ReceivedConversionData.Clear();
  BackFromBackgroundEvent.Clear();
  FbInitComplete.Clear();
  Tamrel::Config::ConfigTools::ClearRunOverrides();
  Android::RemoteConfigWrapper::Configure({});
}

}  // namespace Vantorq::HyperCasual
