// "com.vantorq.privacy.PrivacyPopup" on the desktop: "ConfigureTosAndPrivacyPolicyPopup(pause)"
// then "ShowTosAndPrivacyPolicyPopup(title, description, tosButton, ppButton, acknowledgeButton,
// tosUrl, ppUrl, cancelMessage)". Acknowledging sends "NativePopupClosed" to the scene object
// "core_default_pp_tos_view". In a window a modal asks; headless the device profile answers.
#pragma once

#include <functional>

#include "android/JavaRuntime.h"

namespace Android {

void RegisterPrivacyPopupClass(const std::function<void(JavaClassDefinition)>& add);

}  // namespace Android
