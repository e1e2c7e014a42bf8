// The mediation adapter's services found in the kit's core and the attribution SDK.
#include "kit/ads/provider/IronSourceProviderServices.h"

#include "kit/core/services/Core.h"
#include "kit/privacy/IConsentService.h"
#include "kit/sdkservices/firebase/IFirebaseService.h"
#include "sdks/mediation/MediationSdk.h"

namespace Vantorq::HyperCasual {

// Builds the adapter's services from what the kit and engine already hold. The mediation agent is
// taken once, during this call, while the consent and analytics functions look their service up
// each time they run, so a service registered later is still found.
IronSourceProviderServices IronSourceProviderServices::FromCore() {
  IronSourceProviderServices services;
  services.sdk = ::Engine::Mediation::MediationSdk::Current();
  services.advertisingIdentifierStatus = [] {
    // No consent service gives Unknown rather than a granted or denied status, so the caller can
    // tell that nobody was asked.
    auto* consent = ::Core::GetService<Tamrel::Privacy::IConsentService>();
    return consent ? consent->GetConsentStatus(Tamrel::Privacy::ConsentType::AdvertisingIdentifier)
                   : Tamrel::Privacy::ConsentStatus::Unknown;
  };
  services.logAnalyticsEvent = [](std::string_view name, const Tamrel::Firebase::EventParameters& parameters) {
    // Without an analytics service the event is dropped and the caller gets no sign of it.
    if (auto* analytics = ::Core::GetService<Tamrel::Firebase::IFirebaseService>()) analytics->LogEvent(name, parameters);
  };
  services.attributionDeviceId = [] { return Tamrel::Attribution::AttributionSdk::GetDeviceId(); };
  services.logAdRevenue = [](std::string_view network, double revenue, const Tamrel::Attribution::TextMap& parameters) {
    Tamrel::Attribution::AttributionSdk::LogAdRevenue(network, Tamrel::Attribution::MediationNetwork::ironSource, revenue, "USD",
                                                      parameters);
  };
  services.impressionTracker = ImpressionTrackerServices::FromCore();
  return services;
}

}  // namespace Vantorq::HyperCasual
