// ZelSDK: the publisher kit's facade, one scene component that lives for the whole run. It owns
// every ad and tracking object of the kit, opens the gates before the ad mediation may start
// (core ready, consent answered, remote configuration fetched or failed, attribution data), answers
// parameter lookups and is the game's only way into the kit. Main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/async/Event.h"
#include "engine/async/Routine.h"
#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "kit/facade/KitServers.h"
#include "kit/facade/LocalConfiguration.h"

namespace Engine {
class GameObject;
}

namespace Tamrel::Privacy {
enum class ConsentType : std::uint32_t;
enum class ConsentStatus : std::int32_t;
}  // namespace Tamrel::Privacy

namespace Vantorq::HyperCasual {

class AnalyticsTracker;
class AppsFlyerProvider;
class BannerMechanism;
class DeviceRegionMechanism;
class IAdsProvider;
class InterstitialMechanism;
class RewardedMechanism;
class WhitelistMechanism;
struct AdMechanismServices;

class ZelSDK : public ::Engine::Component {
 public:
  static constexpr std::string_view providerTag = "IS";
  static constexpr std::string_view UndefinedConsentMessage = "Consent is undefined! Configure the Consent Config Node.";
  static constexpr std::string_view FirstSessionKey = "ZELSDK_FIRST_SESSION";

  // Idempotent: does nothing when the facade is dead or already exists.
  static void StartZelSDK();
  // The facade, started on demand; null once the facade is dead.
  static ZelSDK* Instance();
  // Ad initialization has begun.
  static bool InitializationComplete() { return initializationComplete; }

  // Points the kit at `servers` for this run; call before StartZelSDK. The configuration's
  // server settings are overridden in memory for the run and never stored; the packaged
  // settings stay as they are. Throws std::invalid_argument for an empty base.
  static void UseServers(KitServers servers);
  // The servers of this run; empty when the packaged settings are used.
  static const KitServers& Servers() { return servers; }

  // Parameters: the fetched remote value when it is not empty, else the packaged one.
  static std::string GetParameter(const std::string& key);
  // The remote configuration's value once it has loaded values; else, or when absent, empty.
  static std::string GetRemoteParameter(const std::string& key);
  // The packaged configuration's value; empty when the facade is dead, the configuration is
  // missing or not a dictionary, or the key is absent.
  static std::string GetLocalParameter(const std::string& key);
  static std::string GetAppId() { return GetLocalParameter("appId"); }

  // The user id for attribution; kept until the attribution provider exists.
  static void SetCustomUserId(const std::string& id);
  // Asks for the privacy-policy and analytics consent; completes when the dialog does.
  static ::Engine::Task<void> ShowConsent();
  // In review mode the advertising-identifier question is asked once, unless switched off.
  static void SetReviewMode(bool reviewMode);
  // Warns while the privacy-policy or advertising-identifier consent is still unknown.
  static void CheckIfConsentDefined();

  // Full-screen ads and banners. On a dead facade, or without the mechanism they need, they do
  // nothing and read false.
  static void ShowInterstitial(const std::string& placement);
  static bool IsInterstitialReady(const std::string& placement);
  static void StartCachingInterstitial();
  static void ShowRewarded(const std::string& placement);
  static bool IsRewardedReady(const std::string& placement, bool crossPromoAllowed);
  static bool IsRewardedShowed();
  static void ShowBanner();
  static void HideBanner();
  static void TrackNoRewardedVideo(const std::string& placement);

  // Device and tools.
  static std::string GetDeviceRegion();
  static void ShowWifiSettings();
  static void ShowFPSCounter();
  static void HideFPSCounter();
  static void InitGameCenter() {}

  static inline ::Engine::Event<> InterstitialDisplayEvent;
  static inline ::Engine::Event<> InterstitialCloseEvent;
  static inline ::Engine::Event<> InterstitialClickEvent;
  static inline ::Engine::Event<> InterstitialFailEvent;
  static inline ::Engine::Event<> VideoDisplayEvent;
  static inline ::Engine::Event<> VideoSuccessEvent;
  static inline ::Engine::Event<> VideoCancelEvent;
  static inline ::Engine::Event<> VideoFailEvent;
  static inline ::Engine::Event<> VideoClickEvent;
  static inline ::Engine::Event<> BannerDisplayEvent;
  static inline ::Engine::Event<> InitializationStartEvent;
  // (the conversion data: names to values)
  static inline ::Engine::Event<const nlohmann::ordered_json&> ReceivedConversionData;
  static inline ::Engine::Event<> BackFromBackgroundEvent;
  static inline ::Engine::Event<> FbInitComplete;

  // What the facade owns (null until created).
  IAdsProvider* AdsProvider() const { return adsProvider; }
  AppsFlyerProvider* AppsFlyer() const { return appsFlyer; }
  AnalyticsTracker* Analytics() const { return analyticsTracker; }
  InterstitialMechanism* Interstitials() const { return interstitialMechanism; }
  RewardedMechanism* Rewarded() const { return rewardedMechanism; }
  bool IsFirstSession() const { return isFirstSession; }
  bool AdsInitialized() const { return adsInitialized; }

  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // Forgets the class-level state between independent runs in one process (tests only).
  static void ResetClassStateForTests();

 private:
  void LoadConfiguration();
  void OnCoreInitialization();
  void OnCoreDeinitialization();
  void OnFirebaseRemoteConfigInitializedSuccessfulEvent();
  void OnConsentStatusChanged(Tamrel::Privacy::ConsentType type, Tamrel::Privacy::ConsentStatus status);
  void CheckAndInitProviders();
  bool CheckIfIdfaReady() const;
  void InitAppsFlyer();
  void InitBannerMechanism();
  void WaitForFetchSuccessfulConfig(const std::map<std::string, std::string>& values);
  void WaitForFetchFailConfig();
  ::Engine::Routine WaitBeforeInitAdsProvider();
  std::optional<double> ShouldWaitBeforeIS() const;
  void InitAds();
  void SetAdEvents();
  void SetMechanismEvents();
  void OnReceivedConversionData();
  void OnFbInitComplete();
  void InitTesterGUI();
  void OnTesterFetchSucceeded(const std::map<std::string, std::string>& values);
  void OnTesterFetchFailed();
  void WriteCrashReportKeys();
  AdMechanismServices MechanismServices() const;
  void CreateProviderObject();
  // Event wiring: mechanism and provider events to the facade's events and the ad analytics.
  void OnInterstitialClose();
  void OnInterstitialDisplay(std::string placement);
  void OnInterstitialClick();
  void OnInterstitialFail();
  void OnVideoCachedSuccessful();
  void OnVideoCanceled();
  void OnVideoClick();
  void OnVideoSuccess();
  void OnVideoFail(std::string placement);
  void OnVideoDisplay(std::string placement);
  void OnProviderBannerShow();
  void OnBannerShown();
  ::Engine::Task<void> ShowIdfaPopupInReview();

  // The packaged configuration; empty when it could not be read as a dictionary.
  std::optional<LocalConfiguration> configuration;
  IAdsProvider* adsProvider = nullptr;
  AppsFlyerProvider* appsFlyer = nullptr;
  AnalyticsTracker* analyticsTracker = nullptr;
  WhitelistMechanism* whitelistMechanism = nullptr;
  DeviceRegionMechanism* deviceRegionMechanism = nullptr;
  InterstitialMechanism* interstitialMechanism = nullptr;
  RewardedMechanism* rewardedMechanism = nullptr;
  ::Engine::GameObject* fpsCounter = nullptr;
  bool isFirstSession = false;
  bool shouldWaitForAttPopup = false;
  bool adsInitialized = false;
  std::string customUserId;
  bool reviewPopupShowed = false;
  bool isPaused = false;
  bool consentSubscribed = false;
  bool testerSubscribed = false;

  static ::Engine::Ref<ZelSDK> instance;
  static bool wasDestroyed;
  static bool initializationComplete;
  static KitServers servers;
};

}  // namespace Vantorq::HyperCasual
