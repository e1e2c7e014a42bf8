// Registers kit_remoteconfig's service, bridge, hook and interfaces with the class registry.
#pragma once

namespace Tamrel {

void RegisterKitRemoteConfigClasses();

}  // namespace Tamrel
