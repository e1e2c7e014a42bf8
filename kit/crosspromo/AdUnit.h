// The kinds of cross-promotion ad unit and the records that travel with an ad: what was shown
// (DisplayedAdInfo) and one ad as a waterfall source delivers it (WaterfallEntry).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Tamrel::CrossPromo {

enum class AdUnit : std::int32_t { EmbeddedSquare = 0, Banner = 1, Interstitial = 2, Rewarded = 3 };

// The member name ("Banner"); a value outside the enumeration gives its number.
std::string ToString(AdUnit adUnit);
// True for the four members.
bool IsDefined(AdUnit adUnit);

struct DisplayedAdInfo {
  std::string placementIdentifier;
  std::string creationId;
  std::string promotedAppId;
  std::string promotedAppName;
  std::string clickTrackingUrl;
  std::string impressionTrackingUrl;
  std::string promotedMediaType;
  std::string appStoreProductPageId;
  std::string alternativeClickUrl;

  bool operator==(const DisplayedAdInfo&) const = default;
};

struct WaterfallEntry {
  std::string internalId;
  std::string targetPlacement;
  std::string hostAssetUrl;
  // "video": the remote URL of the creative.
  std::map<std::string, std::string> contentAssetsUrl;
  std::string impressionUrl;
  std::string clickUrl;
  std::string displayName;
  std::string creationId;
  std::string mediaType;
  std::string appStoreProductPageId;
  std::string alternativeClickUrl;

  bool operator==(const WaterfallEntry&) const = default;
};

}  // namespace Tamrel::CrossPromo
