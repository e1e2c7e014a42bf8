// Registration of the consent views and the platform consent-form wrappers with the class
// registry; called once at start-up. Registering again replaces the earlier entries.
#pragma once

namespace Tamrel {

void RegisterKitPrivacyViewClasses();

}  // namespace Tamrel
