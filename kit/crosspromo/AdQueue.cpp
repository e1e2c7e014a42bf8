// Rotation, readiness and download feeding of one placement's ads.
#include "kit/crosspromo/AdQueue.h"

#include <algorithm>

#include "kit/core/logger/Log.h"
#include "kit/crosspromo/AssetsDownloadManager.h"

namespace Tamrel::CrossPromo {

namespace {
// Chooses which ad a placement serves and feeds missing assets to the download manager. A request
// first gives ads passed over earlier a chance, then walks the rotation from the current index,
// noting the ads it skips for missing files. Serving leaves the index where it is, so the same ad
// can come up again until Advance moves on. One non-recursive mutex guards the ads and the
// not-ready list, while the index and the ready flag are atomics.
constexpr float QueuedAssetPriority = 2.0f;
}

AdQueue::AdQueue(std::string placementId, CanShowAdFunction canShowAd, AssetsDownloadManager* downloads)
    : placementId_(std::move(placementId)), canShowAd_(std::move(canShowAd)), downloads_(downloads) {}

void AdQueue::Add(std::shared_ptr<AdData> ad) {
  const std::lock_guard lock(queueLock_);
  queue_.push_back(std::move(ad));
}

std::vector<std::shared_ptr<AdData>> AdQueue::Ads() const {
  const std::lock_guard lock(queueLock_);
  return queue_;
}

std::vector<std::int32_t> AdQueue::NotReadyElements() const {
  const std::lock_guard lock(queueLock_);
  return notReadyElements_;
}

// Without a filter function no ad may be shown. The identifier goes into both id fields.
bool AdQueue::CanShow(const AdData& ad) const {
  if (!canShowAd_) return false;
  AdFilterArgs args;
  args.bundleId = ad.internalIdentifier;
  args.numericId = ad.internalIdentifier;
  args.name = ad.name;
  return canShowAd_(args);
}

// Call with queueLock_ held and index below queue_.size(). An ad refused by the filter, or lacking
// a remote URL the caller requires, is not recorded; one that merely waits for its files is
// recorded once if addToNotReady is set.
bool AdQueue::IsAdReadyAtIndex(std::size_t index, bool addToNotReady, bool requireHostContent, bool requireAssetContent) {
  const AdData& ad = *queue_[index];
  if ((requireHostContent && ad.remoteHostAssetUrl.empty()) || (requireAssetContent && ad.remoteContentAssetUrl.empty())) return false;
  if (!CanShow(ad)) return false;
  if (ad.ContentAssetReady() && ad.HostAssetReady()) return true;
  const auto value = static_cast<std::int32_t>(index);
  if (addToNotReady && std::find(notReadyElements_.begin(), notReadyElements_.end(), value) == notReadyElements_.end()) {
    notReadyElements_.push_back(value);
  }
  return false;
}

std::shared_ptr<AdData> AdQueue::GetNextReadyQueueElement(bool requireHostContent, bool requireAssetContent) {
  // The flag latches: nothing in this class clears it, so the scan is skipped once an ad has been
  // found ready. The scan's lock ends with this block, because the mutex is locked again below.
  if (!isAnyAdReady_.load()) {
    const std::lock_guard lock(queueLock_);
    bool anyReady = false;
    for (std::size_t i = 0; i < queue_.size() && !anyReady && !isAnyAdReady_.load(); ++i) {
      anyReady = IsAdReadyAtIndex(i, false, requireHostContent, requireAssetContent);
    }
    if (anyReady) isAnyAdReady_.store(true);
    if (!isAnyAdReady_.load()) return nullptr;
  }

  const std::lock_guard lock(queueLock_);
  const auto count = static_cast<std::int32_t>(queue_.size());
  if (currentAdIndex_.load() >= count) currentAdIndex_.store(0);

  // With ads A and B where just B is downloaded, the rotation notes index 0 for A and serves B at
  // index 1. Once A's file arrives, this loop serves A and drops the note, while the rotation
  // stays at 1.
  for (auto it = notReadyElements_.begin(); it != notReadyElements_.end(); ++it) {
    const auto index = static_cast<std::size_t>(*it);
    if (index < queue_.size() && IsAdReadyAtIndex(index, false, requireHostContent, requireAssetContent)) {
      notReadyElements_.erase(it);
      return queue_[index];
    }
  }

  for (std::int32_t step = 0; step < count; ++step) {
    std::int32_t current = currentAdIndex_.load();
    if (current < 0 || current >= count) {
      // Advance() moves the index without the lock, so it may have run past the end meanwhile.
      current = 0;
      currentAdIndex_.store(0);
    }
    // Noted ads were just tested above under the same lock, so the rotation goes past them.
    const bool passedOver = std::find(notReadyElements_.begin(), notReadyElements_.end(), current) != notReadyElements_.end();
    if (!passedOver && IsAdReadyAtIndex(static_cast<std::size_t>(current), true, requireHostContent, requireAssetContent)) {
      return queue_[static_cast<std::size_t>(current)];
    }
    currentAdIndex_.store(current + 1 >= count ? 0 : current + 1);
  }
  return nullptr;
}

bool AdQueue::IsNextAdAvailable(bool requireHostContent, bool requireAssetContent) {
  return GetNextReadyQueueElement(requireHostContent, requireAssetContent) != nullptr;
}

void AdQueue::Advance() {
  ++currentAdIndex_;
  QueueNextAdForDownload();
}

// Scans from the front of the queue, not from the current index, and hands over the missing files
// of at most one ad per call.
void AdQueue::QueueNextAdForDownload() {
  const std::lock_guard lock(queueLock_);
  if (!downloads_) return;
  for (const auto& ad : queue_) {
    if (ad->ContentAssetReady() && ad->HostAssetReady()) continue;
    if (!CanShow(*ad)) continue;
    const bool contentMissing = !ad->ContentAssetReady() && !downloads_->IsQueued(ad->remoteContentAssetUrl);
    const bool hostMissing = !ad->HostAssetReady() && !downloads_->IsQueued(ad->remoteHostAssetUrl);
    if (!contentMissing && !hostMissing) continue;  // everything it lacks is already waiting
    if (contentMissing) downloads_->QueueAssetDownload(ad->remoteContentAssetUrl, true, ad, QueuedAssetPriority);
    if (hostMissing) downloads_->QueueAssetDownload(ad->remoteHostAssetUrl, false, ad, QueuedAssetPriority);
    return;
  }
}

void AdQueue::StartDownloadingAssets(std::int32_t adsDownloadedInAdvance) {
  Log::InfoFormat("[CP] Starting assets prewarm for placement {0}", placementId_);
  std::size_t count = 0;
  {
    const std::lock_guard lock(queueLock_);
    count = queue_.size();
  }
  // A negative setting becomes 0, and 5 with three ads becomes 3. The lock above is released first
  // because QueueNextAdForDownload takes it itself.
  const auto times = std::min(static_cast<std::size_t>(std::max(adsDownloadedInAdvance, 0)), count);
  for (std::size_t i = 0; i < times; ++i) QueueNextAdForDownload();
}

}  // namespace Tamrel::CrossPromo
