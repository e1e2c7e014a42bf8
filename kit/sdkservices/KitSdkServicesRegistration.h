// Registration of kit_sdkservices' classes with the class registry: the analytics, crash-report
// and social SDK services, their identifying interfaces and the analytics implementation.
#pragma once

namespace Tamrel {

// Registering again replaces the earlier entries.
void RegisterKitSdkServicesClasses();

}  // namespace Tamrel
