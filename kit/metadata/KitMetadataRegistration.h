// Registers kit_metadata's service and interface with the class registry.
#pragma once

namespace Tamrel {

void RegisterKitMetadataClasses();

}  // namespace Tamrel
