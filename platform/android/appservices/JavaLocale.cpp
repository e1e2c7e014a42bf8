// java.util.Locale over the device profile.
#include "android/appservices/JavaLocale.h"

#include <memory>

#include "device/DeviceProfile.h"

namespace Android {

// The object holds its own copies of both codes, so a locale already handed out stays the same
// when the device profile changes.
JavaLocale::JavaLocale(std::string language, std::string country)
    : JavaObject(ClassName), language_(std::move(language)), country_(std::move(country)) {
  Define("getLanguage", [this](JavaArgs) -> JavaValue { return language_; });
  Define("getCountry", [this](JavaArgs) -> JavaValue { return country_; });
  // The underscore appears only with a country: "en" and "GB" give "en_GB", while "de" alone gives
  // "de".
  Define("toString", [this](JavaArgs) -> JavaValue { return country_.empty() ? language_ : language_ + "_" + country_; });
}

JavaClassDefinition JavaLocale::Definition() {
  JavaClassDefinition definition(ClassName);
  definition.construct = [](JavaArgs args) -> std::shared_ptr<JavaObject> {
    // The country is optional, as in Java's one-argument constructor; a missing one is stored as
    // an empty string.
    std::string country = args.size() > 1 ? Arg<std::string>(args, 1) : std::string();
    return std::make_shared<JavaLocale>(Arg<std::string>(args, 0), std::move(country));
  };
  definition.staticMethods["getDefault"] = [](JavaArgs) -> JavaValue {
    const auto device = DeviceProfile::Current();
    return std::shared_ptr<JavaObject>(std::make_shared<JavaLocale>(device->locale.language, device->locale.country));
  };
  return definition;
}

}  // namespace Android
