// Web-view ads from the placement queues, kept by identifier.
#include "kit/crosspromo/WebViewAdController.h"

#include <algorithm>
#include <cctype>

#include "kit/privacy/AdvertisingIdConfigNode.h"

namespace Tamrel::CrossPromo {

// Gives each new ad a fresh identifier and keeps it in a map, so that the text identifiers in Java
// events lead back to the object. The map shares ownership, so an ad outlives its caller's pointer
// until TakeAd removes it. One mutex guards the map, since requests and Java events can come on
// different threads.
std::shared_ptr<IAd> WebViewAdController::GetAdForPlacement(const std::string& placement) {
  if (!IsAvailable()) return nullptr;
  const auto queue = QueueFor(placement);
  if (!queue) return nullptr;
  const auto ad = queue->GetNextReadyQueueElement(true, true);
  if (!ad) return nullptr;

  std::string identifier = AdvertisingId::NewGuidText();
  DisplayedAdInfo info = DisplayedInfoFor(*ad, placement);
  // Passes a copy of identifier, which is still needed as the map key, and builds the ad before
  // the lock is taken.
  auto made = MakeAd(identifier, ad->LocalHostAssetUrl(), ad->LocalContentAssetUrl(), std::move(info));
  const std::lock_guard lock(adsMutex_);
  activeAds_[identifier] = made;
  return made;
}

std::shared_ptr<WebViewAd> WebViewAdController::FindAd(const std::string& adId) const {
  const std::lock_guard lock(adsMutex_);
  const auto found = activeAds_.find(adId);
  return found == activeAds_.end() ? nullptr : found->second;
}

std::size_t WebViewAdController::ActiveAdCount() const {
  const std::lock_guard lock(adsMutex_);
  return activeAds_.size();
}

std::shared_ptr<WebViewAd> WebViewAdController::TakeAd(const std::string& adId) {
  const std::lock_guard lock(adsMutex_);
  const auto found = activeAds_.find(adId);
  if (found == activeAds_.end()) return nullptr;
  auto ad = std::move(found->second);
  activeAds_.erase(found);
  return ad;
}

bool ReadDataFlag(const std::string& data) {
  const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto first = std::find_if_not(data.begin(), data.end(), isSpace);
  // base() points just past the last non-space character, so " True " yields the range "True".
  auto last = std::find_if_not(data.rbegin(), data.rend(), isSpace).base();
  // For blank text first is the end and last is the beginning, so no word is built.
  if (first >= last) return false;
  std::string word(first, last);
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return word == "true";
}

}  // namespace Tamrel::CrossPromo
