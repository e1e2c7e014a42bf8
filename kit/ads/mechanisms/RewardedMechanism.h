// RewardedMechanism: chooses, for every rewarded request, between a mediation rewarded video and
// a cross-promotion rewarded ad (interval turns, a cap per run, a fallback when the mediation has
// no video), keeps a cross-promotion ad preloaded after each use, and reports the outcome
// (reward, cancel, failure) of both sources through one set of events.
//
// A component on the scene object "RewardedMechanism", created by the facade; main thread only.
// Its routines (the one-frame waits) die with it.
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

class RewardedMechanism : public ::Engine::Component {
 public:
  explicit RewardedMechanism(AdMechanismServices services);
  RewardedMechanism(const RewardedMechanism&) = delete;
  RewardedMechanism& operator=(const RewardedMechanism&) = delete;

  // Creates the scene object "RewardedMechanism" under `parent` (none: at the root).
  static RewardedMechanism* Create(::Engine::Transform* parent, AdMechanismServices services);

  // As the interstitial mechanism's: parameters now when loaded and after every later successful
  // fetch; the cross-promotion ad dropped when the core shuts down.
  void Initialize();
  // The first non-null provider is kept; later ones are ignored.
  void SetAdsProvider(IAdsProvider* provider);
  bool IsRewardedReady(const std::string& placement, bool crossPromoAllowed);
  // A mediation rewarded video is on screen.
  bool IsRewardedShowed();
  void ShowRewarded(const std::string& placement);

  ::Engine::Event<> VideoCachedSuccessfulEvent;
  ::Engine::Event<std::string> VideoDisplayEvent;  // (placement)
  ::Engine::Event<> VideoSuccessEvent;
  ::Engine::Event<std::string> VideoFailEvent;  // (placement)
  ::Engine::Event<> VideoCanceledEvent;
  ::Engine::Event<> VideoClickEvent;

  int normalAdsCounter = 0;
  int cpRewardedInterval = 0;
  HeldCrossPromoAd cpRewarded;
  int cpRewardedCounter = 0;
  int cpRewardedMaxNumber = -1;
  std::string lastPlacement;
  bool firstNonCPFired = false;
  ProviderRef adsProvider;

  // Each raises the event of the same name; all of this mechanism's events go through them.
  virtual void OnVideoCachedSuccessfulEvent();
  virtual void OnVideoDisplayEvent(std::string placement);
  virtual void OnVideoSuccessEvent();
  virtual void OnVideoFailEvent(std::string placement);
  virtual void OnVideoCanceledEvent();
  virtual void OnVideoClickEvent();

  void OnDestroy() override;

 private:
  void GetConfiguration(const AdMechanismServices::RemoteConfigMap& ignored);
  void DeinitializeCrossPromo();
  std::string Parameter(const std::string& key) const;
  bool CapAllows() const { return cpRewardedMaxNumber < 0 || cpRewardedCounter < cpRewardedMaxNumber; }
  bool TakeOrLoadCpRewarded();
  void LoadCpRewarded();
  void DestroyCpRewarded();
  void ShowCpRewarded(const char* why);

  void OnCpRewardedShown();
  void OnCpRewardedHidden();
  void OnCpRewardedFail();
  ::Engine::Routine CpRewardedHidden();
  ::Engine::Routine CpRewardedFailed();
  ::Engine::Routine FailNextFrame();

  AdMechanismServices services_;
  bool subscribed_ = false;
};

}  // namespace Vantorq::HyperCasual
