// Registers kit_crosspromo's classes with the kit's class registry: the cross-promotion service
// and its waterfall source. The click and impression targets register beside them.
#pragma once

namespace Tamrel {

void RegisterKitCrossPromoClasses();

}  // namespace Tamrel
