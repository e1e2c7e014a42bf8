// "java.util.Locale": the device's default locale, taken from the device profile.
#pragma once

#include <string>

#include "android/JavaRuntime.h"

namespace Android {

// A locale object: getLanguage(), getCountry(), toString() ("en_GB", "de").
class JavaLocale final : public JavaObject {
 public:
  static constexpr const char* ClassName = "java.util.Locale";

  JavaLocale(std::string language, std::string country);

  // The class: new Locale(language[, country]) and static getDefault(), which answers the
  // locale of DeviceProfile::Current() at the time of the call.
  static JavaClassDefinition Definition();

 private:
  std::string language_;
  std::string country_;
};

}  // namespace Android
