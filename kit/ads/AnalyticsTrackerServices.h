// What the ad analytics tracker needs from the rest of the system: the connectivity probe's
// address and the analytics service's events (absent functions: no analytics service).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kit/sdkservices/firebase/IFirebase.h"

namespace Vantorq::HyperCasual {

struct AnalyticsTrackerServices {
  // A GET to this address tells whether the device is online; any answer without an HTTP or
  // network error counts as online.
  std::string connectivityProbeUrl;
  std::function<void(std::string_view, const Tamrel::Firebase::EventParameters&)> logEvent;
  std::function<void(std::string_view)> logEventOnce;

  // The analytics service looked up in the kit's core at each call; the probe address is left
  // for the caller.
  static AnalyticsTrackerServices FromCore();
};

}  // namespace Vantorq::HyperCasual
