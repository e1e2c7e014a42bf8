// InterstitialMechanism: chooses, for every interstitial request, between a mediation
// interstitial and a cross-promotion one (interval turns, a cap per run, a fallback when the
// mediation has nothing ready), and reports both sources through one set of events. A banner on
// screen is moved out of the way while a cross-promotion interstitial shows.
//
// A component on the scene object "InterstitialMechanism", created by the facade; main thread
// only. Its routines (the one-frame waits) die with it.
#pragma once

#include <string>

#include "engine/async/Event.h"
#include "engine/async/Routine.h"
#include "engine/core/Component.h"
#include "kit/ads/mechanisms/AdMechanismServices.h"
#include "kit/ads/mechanisms/HeldCrossPromoAd.h"
#include "kit/ads/mechanisms/ProviderRef.h"

namespace Engine {
class Transform;
}

namespace Vantorq::HyperCasual {

class InterstitialMechanism : public ::Engine::Component {
 public:
  explicit InterstitialMechanism(AdMechanismServices services);
  InterstitialMechanism(const InterstitialMechanism&) = delete;
  InterstitialMechanism& operator=(const InterstitialMechanism&) = delete;

  // Creates the scene object "InterstitialMechanism" under `parent` (none: at the root).
  static InterstitialMechanism* Create(::Engine::Transform* parent, AdMechanismServices services);

  // Reads the pacing parameters now when the remote configuration has loaded, again after every
  // later successful fetch, and drops the cross-promotion ad when the core shuts down.
  void Initialize();
  // The first non-null provider is kept; later ones are ignored.
  void SetAdsProvider(IAdsProvider* provider);
  void StartCachingInterstitial();
  bool IsInterstitialReady(const std::string& placement);
  void ShowInterstitial(const std::string& placement);

  // Either source.
  ::Engine::Event<> InterstitialCloseEvent;
  ::Engine::Event<std::string> InterstitialDisplayEvent;  // (placement)
  ::Engine::Event<> InterstitialClickEvent;
  ::Engine::Event<> InterstitialFailEvent;

  int normalAdsCounter = 0;
  int cpInterstitialInterval = 0;
  HeldCrossPromoAd cpInterstitial;
  int cpInterstitialCounter = 0;
  int cpInterstitialMaxNumber = -1;
  std::string lastPlacement;
  bool showBannerAgain = false;
  bool firstNonCPFired = false;
  ProviderRef adsProvider;

  void OnDestroy() override;

 private:
  void GetConfiguration(const AdMechanismServices::RemoteConfigMap& ignored);
  void DeinitializeCrossPromo();
  std::string Parameter(const std::string& key) const;
  bool CapAllows() const { return cpInterstitialMaxNumber < 0 || cpInterstitialCounter < cpInterstitialMaxNumber; }
  // The loaded cross-promotion interstitial, loading one when none is held.
  bool TakeOrLoadCpInterstitial();
  void LoadCpInterstitial();
  void DestroyCpInterstitial();
  void ShowCpInterstitial(const char* why);

  // Mediation callbacks.
  void OnInterstitialClose();
  void OnInterstitialDisplay(std::string placement);
  void OnInterstitialClick();
  void OnInterstitialFail();
  // Cross-promotion callbacks, on the main thread.
  void OnCpInterstitialShown();
  void OnCpInterstitialHidden();
  void OnCpInterstitialFailed();
  ::Engine::Routine CpInterstitialHidden();
  ::Engine::Routine CpInterstitialFailed();
  ::Engine::Routine FailNextFrame();

  void ShowBannerAgain();
  void HideBannerForAd();

  AdMechanismServices services_;
  bool subscribed_ = false;
};

}  // namespace Vantorq::HyperCasual
