// What crosses between the mediation SDK stand-in and its user: impression data, segments,
// errors, reward placements and the listener of the SDK's callbacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine::Mediation {

// One paid impression as the SDK reports it. `allData` holds every field of the impression,
// including the ones broken out here.
struct ImpressionData {
  std::string adUnit;  // "interstitial", "rewarded_video", "banner"
  std::string placement;
  std::string adNetwork;
  std::string instanceName;
  std::optional<double> revenue;  // USD; empty when the network reports none
  nlohmann::ordered_json allData = nlohmann::ordered_json::object();
};

// Custom segment data: a segment name and text parameters, in the order given (a later entry
// of the same name replaces the earlier value).
struct Segment {
  std::string name;
  std::vector<std::pair<std::string, std::string>> customs;
  void SetCustom(std::string key, std::string value);
};

struct AdError {
  std::int32_t code = 0;
  std::string description;
};

// The placement a rewarded video was shown for, with its reward.
struct RewardPlacement {
  std::string placementName;
  std::string rewardName;
  std::int32_t rewardAmount = 0;
};

enum class BannerSize { Banner, Large, Rectangle, Smart };
enum class BannerPosition { Top, Bottom };

// The SDK's callbacks. Every one arrives on the main thread through the engine's main-thread
// queue, never inside the call that caused it, except OnImpressionDataReady, which arrives on
// the SDK's impression thread. Callbacks stop once the listener is gone.
class MediationListener {
 public:
  virtual ~MediationListener() = default;

  virtual void OnInitializationCompleted() {}
  // On the SDK's impression thread: hand work for the main thread over to it.
  virtual void OnImpressionDataReady(const ImpressionData&) {}
  virtual void OnSegmentReceived(const std::string&) {}

  virtual void OnInterstitialAdReady() {}
  virtual void OnInterstitialAdLoadFailed(const AdError&) {}
  virtual void OnInterstitialAdOpened() {}
  virtual void OnInterstitialAdShowSucceeded() {}
  virtual void OnInterstitialAdShowFailed(const AdError&) {}
  virtual void OnInterstitialAdClicked() {}
  virtual void OnInterstitialAdClosed() {}

  virtual void OnRewardedVideoAdOpened() {}
  virtual void OnRewardedVideoAdClosed() {}
  virtual void OnRewardedVideoAdRewarded(const RewardPlacement&) {}
  virtual void OnRewardedVideoAvailabilityChanged(bool) {}
  virtual void OnRewardedVideoAdStarted() {}
  virtual void OnRewardedVideoAdEnded() {}
  virtual void OnRewardedVideoAdShowFailed(const AdError&) {}
  virtual void OnRewardedVideoAdClicked(const RewardPlacement&) {}

  virtual void OnBannerAdLoaded() {}
  virtual void OnBannerAdLoadFailed(const AdError&) {}
  virtual void OnBannerAdClicked() {}
  virtual void OnBannerAdScreenPresented() {}
  virtual void OnBannerAdScreenDismissed() {}
  virtual void OnBannerAdLeftApplication() {}
};

}  // namespace Engine::Mediation
