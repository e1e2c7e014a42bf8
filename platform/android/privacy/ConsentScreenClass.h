// "com.tamrel.privacy.ConsentScreen" on the desktop: "getInstance" gives the screen object,
// whose "requestDisplay(requestJson, listener)" shows the form (a modal in a window, the device
// profile's answer when headless) and calls the listener's "ConsentUpdated(responseJson)" on the
// Java-side thread once answered.
#pragma once

#include <functional>

#include "android/JavaRuntime.h"

namespace Android {

void RegisterConsentScreenClass(const std::function<void(JavaClassDefinition)>& add);

}  // namespace Android
