// Wire records of the cross-promotion server's event report: the common identity part and the
// body of "api/event". JSON in UTF-8; empty text is written as null.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/crosspromo/AdUnit.h"

namespace Tamrel::CrossPromo::Quib {

struct PayloadBase {
  std::string idfa;
  std::string idfv;
  std::string appId;
};

struct EventPayload : PayloadBase {
  std::string eventType;
  std::string adUnitType;
  std::string promotedAppName;
  std::string promotedAppId;
  std::string promotedAppType;
  std::string clickTrackingUrl;
  std::string assetUrl;
};

// "default", "banner", "interstitial" or "rewarded"; none outside the enumeration.
std::optional<std::string> PlacementName(AdUnit adUnit);
std::string ToJson(const EventPayload& payload);

}  // namespace Tamrel::CrossPromo::Quib
