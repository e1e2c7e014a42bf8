// kit_sdkservices' registrations and their declarations.
#include "kit/sdkservices/KitSdkServicesRegistration.h"

#include "kit/core/services/ReflectionUtility.h"
#include "kit/core/services/ServiceInterfaces.h"
#include "kit/sdkservices/facebook/FacebookService.h"
#include "kit/sdkservices/firebase/AndroidFirebase.h"
#include "kit/sdkservices/firebase/AndroidFirebaseCrashlyticsService.h"
#include "kit/sdkservices/firebase/FirebaseService.h"

namespace Tamrel {
namespace {

// Enters the analytics, crash-report and social services in the class registry, each under its own
// identifying interface and with its dependencies given as names. Those names form a chain: crash
// reporting requires analytics, and analytics requires consent. The social service only asks to
// come after consent.
constexpr std::string_view kConsentService = "Tamrel.Privacy.IConsentService";

// Builds the interface list of a service entry: the identifying interface first, then the two core
// interfaces, which are spelled out for each class.
std::vector<std::string> ServiceInterfaces(std::string_view identifying) {
  return {std::string(identifying), std::string(ServiceNames::ICoreService), std::string(ServiceNames::ICoreServiceBase)};
}

// An interface that identifies its services; with `failsCore`, their failure fails the core.
void RegisterIdentifyingInterface(std::string_view name, bool failsCore) {
  auto info = Utility::TypeInfo::Of(std::string(name),
                                    {std::string(ServiceNames::ICoreService), std::string(ServiceNames::ICoreServiceBase)});
  info.declarations.serviceIdentifyingType = ServiceIdentifyingTypeAttribute{};
  // Without the flag the declaration is left unset; it is not set to false.
  if (failsCore) info.declarations.serviceInitializationConfiguration = ServiceInitializationConfigurationAttribute{true};
  Utility::ReflectionUtility::RegisterInterface(std::move(info));
}

}  // namespace

void RegisterKitSdkServicesClasses() {
  using Utility::ReflectionUtility;
  using Utility::TypeInfo;

  // This pair is separate from the service pair below: AndroidFirebase is entered as a plain
  // implementation of IFirebaseName, so its list has no core service interfaces.
  ReflectionUtility::RegisterInterface(TypeInfo::Of(std::string(Firebase::IFirebaseName)));
  ReflectionUtility::RegisterClass<Firebase::Android::AndroidFirebase>(
      TypeInfo::Of(std::string(Firebase::Android::AndroidFirebase::FullName), {std::string(Firebase::IFirebaseName)}));

  RegisterIdentifyingInterface(Firebase::IFirebaseServiceName, true);
  auto analytics = TypeInfo::Of(std::string(Firebase::FirebaseService::FullName), ServiceInterfaces(Firebase::IFirebaseServiceName));
  analytics.declarations.requiredServices = RequiredServicesAttribute{{std::string(kConsentService)}};
  ReflectionUtility::RegisterClass<Firebase::FirebaseService>(std::move(analytics));

  RegisterIdentifyingInterface(Firebase::IFirebaseCrashlyticsServiceName, true);
  auto crash = TypeInfo::Of(std::string(Firebase::Android::AndroidFirebaseCrashlyticsService::FullName),
                            ServiceInterfaces(Firebase::IFirebaseCrashlyticsServiceName));
  // Consent is not named here because it is reached indirectly, through the analytics service's
  // own requirement.
  crash.declarations.requiredServices = RequiredServicesAttribute{{std::string(Firebase::IFirebaseServiceName)}};
  ReflectionUtility::RegisterClass<Firebase::Android::AndroidFirebaseCrashlyticsService>(std::move(crash));

  // With false, a failure of the social service does not fail the core, unlike the two services
  // above.
  RegisterIdentifyingInterface(Facebook::IFacebookServiceName, false);
  auto social = TypeInfo::Of(std::string(Facebook::FacebookService::FullName), ServiceInterfaces(Facebook::IFacebookServiceName));
  // Set explicitly to an empty list: the service can run without consent, and FacebookService
  // checks for a null consent service.
  social.declarations.requiredServices = RequiredServicesAttribute{};
  // This gives an order, not a requirement. FacebookService looks consent up once, in
  // InitializeService, to subscribe to its changes, so consent has to be there by then for later
  // answers to arrive.
  social.declarations.initializeAfterServices = InitializeAfterServicesAttribute{{std::string(kConsentService)}};
  ReflectionUtility::RegisterClass<Facebook::FacebookService>(std::move(social));
}

}  // namespace Tamrel
