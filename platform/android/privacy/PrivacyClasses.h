// Registration of the desktop consent screen and privacy popup with the Java class registry.
#pragma once

#include <functional>

#include "android/JavaRuntime.h"

namespace Android {

// Adds "com.tamrel.privacy.ConsentScreen" and "com.vantorq.privacy.PrivacyPopup".
void RegisterPrivacyClasses(const std::function<void(JavaClassDefinition)>& add);

}  // namespace Android
