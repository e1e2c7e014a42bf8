// Waterfalls into placement queues, availability and queue advancing.
#include "kit/crosspromo/AdUnitControllerBase.h"

#include <fmt/format.h>

#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"
#include "kit/crosspromo/CrossPromoService.h"

namespace Tamrel::CrossPromo {

// Turns a waterfall into one ad queue per placement and answers availability from those queues.
// SetWaterfallsData builds a complete new map to one side, puts it in place under the mutex,
// starts the downloads and then raises the availability flag. Lookups hand out shared pointers, so
// a caller can go on using a queue after a newer waterfall has replaced it. A placement without
// entries has no queue, and looking it up doesn't create one.
std::shared_ptr<AdQueue> AdUnitControllerBase::QueueFor(const std::string& placement) const {
  const std::lock_guard lock(queuesMutex_);
  const auto found = placementQueues_.find(placement);
  return found == placementQueues_.end() ? nullptr : found->second;
}

DisplayedAdInfo AdUnitControllerBase::DisplayedInfoFor(const AdData& ad, const std::string& placement) {
  DisplayedAdInfo info;
  info.placementIdentifier = placement;
  info.creationId = ad.creationId;
  info.promotedAppId = ad.internalIdentifier;
  info.promotedAppName = ad.name;
  info.clickTrackingUrl = ad.clickUrl;
  info.impressionTrackingUrl = ad.impressionUrl;
  info.promotedMediaType = ad.mediaType;
  info.appStoreProductPageId = ad.appStoreProductPageId;
  info.alternativeClickUrl = ad.alternativeClickUrl;
  return info;
}

// Requires a content URL but not a host URL. It runs the queue's full selection, so asking can
// note skipped ads and move the rotation.
bool AdUnitControllerBase::IsAdAvailableForPlacement(const std::string& placement) {
  if (!IsAvailable()) return false;
  const auto queue = QueueFor(placement);
  return queue && queue->GetNextReadyQueueElement(false, true) != nullptr;
}

// An empty name throws, while a name without a queue is ignored.
void AdUnitControllerBase::AdvanceQueue(const std::string& placement) {
  if (placement.empty()) throw ArgumentException("Value cannot be empty.", "placement");
  if (const auto queue = QueueFor(placement)) queue->Advance();
}

void AdUnitControllerBase::SetWaterfallsData(const std::vector<WaterfallEntry>& entries) {
  const std::string unit = ToString(SupportedAdUnit());
  // The message is formatted twice: the doubled braces survive the first pass as a placeholder.
  const std::string first = fmt::format(fmt::runtime("[CP] Received waterfalls for {0}. Entries: {{0}}"), unit);
  // For Banner with three entries, `first` ends in "Entries: {0}" and the logged text in "Entries:
  // 3".
  Log::InfoFormat(first, entries.size());

  std::map<std::string, std::shared_ptr<AdQueue>> queues;
  AssetsDownloadManager* const downloads = &service_.AssetsDownloadManager();
  const auto canShowAd = [&service = service_](const AdFilterArgs& args) { return service.CanShowAd(args); };
  for (const auto& entry : entries) {
    // operator[] inserts a null pointer at a placement's first entry, which the next line
    // replaces; later entries join that queue in waterfall order.
    auto& queue = queues[entry.targetPlacement];
    if (!queue) queue = std::make_shared<AdQueue>(entry.targetPlacement, canShowAd, downloads);
    auto ad = std::make_shared<AdData>();
    ad->internalIdentifier = entry.internalId;
    ad->name = entry.displayName;
    ad->remoteHostAssetUrl = entry.hostAssetUrl;
    // Without a "video" entry the content URL stays empty: the asset then counts as ready, but
    // IsAdAvailableForPlacement still passes over the ad.
    if (const auto video = entry.contentAssetsUrl.find("video"); video != entry.contentAssetsUrl.end()) {
      ad->remoteContentAssetUrl = video->second;
    }
    ad->impressionUrl = entry.impressionUrl;
    ad->clickUrl = entry.clickUrl;
    ad->creationId = entry.creationId;
    ad->mediaType = entry.mediaType;
    ad->appStoreProductPageId = entry.appStoreProductPageId;
    ad->alternativeClickUrl = entry.alternativeClickUrl;
    queue->Add(std::move(ad));
  }
  {
    const std::lock_guard lock(queuesMutex_);
    // Copies the pointers, so the loop below can use `queues` without the mutex.
    placementQueues_ = queues;
  }
  Log::InfoFormat("[CP] Finished setting waterfalls data for {0}", unit);

  const std::int32_t inAdvance = service_.GetAdUnitConfiguration(SupportedAdUnit()).adsDownloadedInAdvance;
  for (const auto& [placement, queue] : queues) queue->StartDownloadingAssets(inAdvance);
  // Comes last, so the first waterfall is not reported as available before its queues are in
  // place.
  isAvailable_.store(true);
}

}  // namespace Tamrel::CrossPromo
