// Registers kit_assets' classes that configuration can name.
#pragma once

namespace Tamrel {

void RegisterKitAssetsClasses();

}  // namespace Tamrel
