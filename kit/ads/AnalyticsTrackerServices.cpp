// The ad analytics tracker's analytics service found in the kit's core.
#include "kit/ads/AnalyticsTrackerServices.h"

#include "kit/core/services/Core.h"
#include "kit/sdkservices/firebase/IFirebaseService.h"

namespace Vantorq::HyperCasual {

// Builds the tracker's services from lambdas that capture nothing and fetch the analytics service
// when an event is sent. The struct can therefore be made before that service exists; until it
// does, events are dropped silently, although both functions are set.
AnalyticsTrackerServices AnalyticsTrackerServices::FromCore() {
  AnalyticsTrackerServices services;
  services.logEvent = [](std::string_view name, const Tamrel::Firebase::EventParameters& parameters) {
    if (auto* analytics = ::Core::GetService<Tamrel::Firebase::IFirebaseService>()) analytics->LogEvent(name, parameters);
  };
  services.logEventOnce = [](std::string_view name) {
    if (auto* analytics = ::Core::GetService<Tamrel::Firebase::IFirebaseService>()) analytics->LogEventOnce(name);
  };
  return services;
}

}  // namespace Vantorq::HyperCasual
