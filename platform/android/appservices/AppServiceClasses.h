// Registration of the Android-side classes in this folder with the Java class registry.
#pragma once

#include <functional>

#include "android/JavaRuntime.h"

namespace Android {

// Adds "java.util.Locale" and the remote-configuration wrapper classes.
void RegisterAppServiceClasses(const std::function<void(JavaClassDefinition)>& add);

}  // namespace Android
