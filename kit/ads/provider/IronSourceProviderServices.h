// What the mediation adapter needs from the rest of the system, as settings and functions, so
// that it depends on no facade: the parameter lookups, the mediation SDK, the consent, analytics
// and attribution services (each function may be empty: no such service) and the services of the
// impression tracker it creates.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/ads/ImpressionTrackerServices.h"
#include "kit/privacy/ConsentTypes.h"
#include "kit/sdkservices/attribution/AttributionSdk.h"
#include "kit/sdkservices/firebase/IFirebase.h"

namespace Engine::Mediation {
class MediationSdk;
}

namespace Vantorq::HyperCasual {

struct IronSourceProviderServices {
  // A parameter by name (remote first, then packaged) and a packaged-only one; empty function
  // or unknown name: "".
  std::function<std::string(std::string_view)> getParameter;
  std::function<std::string(std::string_view)> getLocalParameter;

  // The mediation SDK's agent; empty: the running engine's (MediationSdk::Current()).
  std::shared_ptr<::Engine::Mediation::MediationSdk> sdk;

  // The consent service's AdvertisingIdentifier status.
  std::function<Tamrel::Privacy::ConsentStatus()> advertisingIdentifierStatus;
  // The analytics service's LogEvent(name, parameters).
  std::function<void(std::string_view, const Tamrel::Firebase::EventParameters&)> logAnalyticsEvent;
  // The attribution SDK's device id and its ad-revenue logging (monetization network, revenue in
  // USD, additional parameters; the mediation network is this adapter's). The revenue call is
  // made on the thread the impression arrives on, so it must be safe from any thread.
  std::function<std::string()> attributionDeviceId;
  std::function<void(std::string_view, double, const Tamrel::Attribution::TextMap&)> logAdRevenue;

  // Handed to the impression tracker the adapter creates.
  ImpressionTrackerServices impressionTracker;

  // The consent, analytics and attribution services from the kit's core and the attribution
  // SDK, the engine's mediation SDK, and the impression tracker's services from the core; the
  // parameter lookups, the impression server's address and the app id are left for the caller.
  static IronSourceProviderServices FromCore();
};

}  // namespace Vantorq::HyperCasual
