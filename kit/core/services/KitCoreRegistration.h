// Registration of kit_core's classes with the class registry; called once, from one place, at
// start-up (static libraries drop self-registering objects, so nothing registers itself).
#pragma once

namespace Tamrel {

// The service contracts, the type-configured interfaces, the services of kit_core and the
// default remote hook. Registering again replaces the earlier entries.
void RegisterKitCoreClasses();

}  // namespace Tamrel
