// Registers kit_privacy's services and status stores with the class registry.
#pragma once

namespace Tamrel {

// The consent service, the advertising identifier services and the consent status stores,
// with their declarations. The consent views register through RegisterKitPrivacyViewClasses.
void RegisterKitPrivacyClasses();

}  // namespace Tamrel
