// Registers the cross-promotion's click and impression targets (the general ones and the
// server connector's) with the class registry, for the service's discovery of targets.
#pragma once

namespace Tamrel {

void RegisterCrossPromoTargetClasses();

}  // namespace Tamrel
