// The ads of one placement in waterfall order. Decides which ad is served next: rotates through
// the ads, skips ads the filter refuses, serves only ads whose assets are downloaded and gives ads
// passed over for missing assets the first chance once they arrive. Feeds the download manager a
// few ads ahead. Safe to use from several threads; lock order: queue, then download manager.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/crosspromo/AdData.h"
#include "kit/crosspromo/IAdFilter.h"

namespace Tamrel::CrossPromo {

class AssetsDownloadManager;

class AdQueue {
 public:
  using CanShowAdFunction = std::function<bool(const AdFilterArgs&)>;

  // `canShowAd` is the service's filter test, called with the queue's lock held; `downloads` is the
  // service's download manager (may be null: nothing is downloaded).
  AdQueue(std::string placementId, CanShowAdFunction canShowAd, AssetsDownloadManager* downloads);

  const std::string& placementId() const { return placementId_; }
  void Add(std::shared_ptr<AdData> ad);
  std::vector<std::shared_ptr<AdData>> Ads() const;

  // Moves the rotation on by one and queues the next ad's assets.
  void Advance();
  // Hands the assets of up to `adsDownloadedInAdvance` ads to the download manager.
  void StartDownloadingAssets(std::int32_t adsDownloadedInAdvance);
  bool IsNextAdAvailable(bool requireHostContent, bool requireAssetContent);
  // The ad to serve next, or null. May change the rotation state.
  std::shared_ptr<AdData> GetNextReadyQueueElement(bool requireHostContent, bool requireAssetContent);

  std::int32_t CurrentAdIndex() const { return currentAdIndex_.load(); }
  std::vector<std::int32_t> NotReadyElements() const;
  bool IsAnyAdReady() const { return isAnyAdReady_.load(); }

 private:
  bool IsAdReadyAtIndex(std::size_t index, bool addToNotReady, bool requireHostContent, bool requireAssetContent);
  bool CanShow(const AdData& ad) const;
  void QueueNextAdForDownload();

  const std::string placementId_;
  const CanShowAdFunction canShowAd_;
  AssetsDownloadManager* const downloads_;
  mutable std::mutex queueLock_;
  std::vector<std::shared_ptr<AdData>> queue_;
  std::atomic<std::int32_t> currentAdIndex_{0};
  std::vector<std::int32_t> notReadyElements_;
  std::atomic<bool> isAnyAdReady_{false};
};

}  // namespace Tamrel::CrossPromo
