// Desktop stand-in of the ad mediation SDK's agent: init with an app key, consent, metadata,
// user id, segments, interstitial and rewarded loading and showing, banners, impression data,
// integration validation and the test suite, over the simulated networks of MediationSettings.
// Every call goes to the SDK call log under "mediation"; the app key never does.
//
//   auto sdk = std::make_shared<Engine::Mediation::MediationSdk>(settings);   // or Current()
//   sdk->SetListener(listener);          // a shared_ptr<MediationListener>; kept weakly
//   sdk->Init(appKey);                   // OnInitializationCompleted follows
//   sdk->LoadInterstitial();             // OnInterstitialAdReady or ...LoadFailed follows
//   sdk->ShowInterstitial("level_end");
//
// Loads ask the networks in order (each after its latency, filling with its fill rate drawn
// from the seeded generator at the time of the call), so the same settings and calls give the
// same outcomes. A shown ad draws a full-screen overlay in a window; headless, it completes by
// itself after its length in real time (the runtime's clock, so tests pass it at will).
// Use the agent on the main thread; callbacks are described in MediationTypes.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sdks/mediation/MediationSettings.h"
#include "sdks/mediation/MediationTypes.h"

namespace Engine::Mediation {

class MediationSdk {
 public:
  static constexpr std::string_view LogName = "mediation";
  static constexpr std::string_view Version = "7.9.0";
  // Error codes of the callbacks.
  static constexpr std::int32_t NoFill = 509;
  static constexpr std::int32_t NotInitialized = 508;
  static constexpr std::int32_t NoAdToShow = 1036;
  static constexpr std::int32_t PlacementCapped = 524;

  explicit MediationSdk(MediationSettings settings);
  ~MediationSdk();
  MediationSdk(const MediationSdk&) = delete;
  MediationSdk& operator=(const MediationSdk&) = delete;

  const MediationSettings& settings() const;

  // The listener is held weakly: callbacks stop when its owner lets it go.
  void SetListener(std::shared_ptr<MediationListener> listener);

  // The app key is a secret: kept for this object only, never logged or written anywhere.
  void Init(std::string_view appKey);
  bool IsInitialized() const;
  void SetUserId(std::string_view userId);
  void SetConsent(bool consent);
  void SetMetaData(std::string_view key, std::string_view value);
  // The value set for `key`, or "" when none.
  std::string MetaData(std::string_view key) const;
  void ShouldTrackNetworkState(bool track);
  void SetSegment(const Segment& segment);
  void SetClientSideCallbacks(bool enabled);
  void OnApplicationPause(bool paused);

  void LoadInterstitial();
  bool IsInterstitialReady() const;
  bool IsInterstitialPlacementCapped(std::string_view placement) const;
  void ShowInterstitial(std::string_view placement);

  bool IsRewardedVideoAvailable() const;
  bool IsRewardedVideoPlacementCapped(std::string_view placement) const;
  void ShowRewardedVideo(std::string_view placement);

  void LoadBanner(BannerSize size, BannerPosition position);
  void DisplayBanner();
  void HideBanner();
  void DestroyBanner();
  bool IsBannerLoaded() const;
  bool IsBannerDisplayed() const;

  // A tap on what is on screen: the shown interstitial or rewarded video, else the banner.
  // The overlay calls it; tools and tests may too.
  void Click();
  // Ends the shown ad as its close button would (a rewarded video closed early earns nothing).
  void CloseShownAd();
  bool IsShowingAd() const;

  // Reports to the engine log.
  void ValidateIntegration();
  // Needs the metadata "is_test_suite" = "enable" before Init.
  void LaunchTestSuite();

  // The SDK of the running engine over MediationSettings::Packaged(). The main thread picks the
  // SDK of the runtime it runs (a new one when its persistent folder changed); other threads
  // get the one the main thread picked last.
  static std::shared_ptr<MediationSdk> Current();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace Engine::Mediation
