// The ad-quality and audience-network classes, and String[], recording their calls.
#include "android/mediation/MediationClasses.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdks/SdkCallLog.h"

namespace Android {
namespace {

using Json = nlohmann::ordered_json;

// A Java String[] of fixed length. Elements start as empty strings, not as Java nulls, and one
// mutex guards them across calls.
class StringArray final : public JavaObject {
 public:
  explicit StringArray(std::size_t length) : JavaObject(std::string(kStringArrayClass)), items_(length) {
    Define("length", [this](JavaArgs) -> JavaValue {
      std::lock_guard lock(mutex_);
      return static_cast<std::int32_t>(items_.size());
    });
    Define("get", [this](JavaArgs args) -> JavaValue {
      // Locked before Index(), which reads the size without locking; std::mutex is not recursive,
      // so Index() must not lock it itself.
      std::lock_guard lock(mutex_);
      return items_.at(Index(args));
    });
    Define("set", [this](JavaArgs args) -> JavaValue {
      const std::string value = Arg<std::string>(args, 1);
      std::lock_guard lock(mutex_);
      items_.at(Index(args)) = value;
      return {};
    });
  }

  // Returns a copy taken under the lock, so the caller can iterate while other threads call "set".
  std::vector<std::string> Items() const {
    std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  // Requires `mutex_` to be held. For length 3, indices 0 to 2 pass, while -1 and 3 raise the Java
  // exception, so the callers' at() does not get to throw its C++ one.
  std::size_t Index(JavaArgs args) const {
    const std::int32_t index = Arg<std::int32_t>(args, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
      throw AndroidJavaException("java.lang.ArrayIndexOutOfBoundsException", "index " + std::to_string(index));
    }
    return static_cast<std::size_t>(index);
  }

  mutable std::mutex mutex_;
  std::vector<std::string> items_;
};

// The ad-quality SDK's single instance.
class AdQuality final : public JavaObject {
 public:
  // The handlers capture nothing and the object has no fields of its own: a call's whole effect is
  // its entry in the call log.
  AdQuality() : JavaObject(std::string(kAdQualityClass)) {
    Define("initialize", [](JavaArgs args) -> JavaValue {
      const auto activity = Arg<std::shared_ptr<JavaObject>>(args, 0);
      const std::string appKey = Arg<std::string>(args, 1);  // a secret: only its presence is logged
      // Checked before the log call, which dereferences the activity; a rejected initialize
      // therefore leaves no entry.
      if (!activity) throw AndroidJavaException("java.lang.NullPointerException", "initialize without an activity");
      Engine::SdkCallLog::Current()->Append("ad-quality", "initialize", {{"activity", activity->ClassName()}, {"appKeySet", !appKey.empty()}});
      return {};
    });
    Define("setUserConsent", [](JavaArgs args) -> JavaValue {
      Engine::SdkCallLog::Current()->Append("ad-quality", "setUserConsent", {{"consent", Arg<bool>(args, 0)}});
      return {};
    });
  }
};

}  // namespace

// Hands `add` three definitions: the array is built through a constructor, the ad-quality class
// through a static getInstance, and the settings class has just a static method.
void RegisterMediationClasses(const std::function<void(JavaClassDefinition)>& add) {
  JavaClassDefinition array{std::string(kStringArrayClass)};
  array.construct = [](JavaArgs args) -> std::shared_ptr<JavaObject> {
    const std::int32_t length = args.empty() ? 0 : Arg<std::int32_t>(args, 0);
    // Must come before the cast to size_t, where -1 would turn into an enormous length. A call
    // without arguments makes an empty array.
    if (length < 0) throw AndroidJavaException("java.lang.NegativeArraySizeException", std::to_string(length));
    return std::make_shared<StringArray>(static_cast<std::size_t>(length));
  };
  add(std::move(array));

  JavaClassDefinition adQuality{std::string(kAdQualityClass)};
  adQuality.staticMethods["getInstance"] = [](JavaArgs) -> JavaValue {
    // Created on the first call, with initialization that C++ makes thread-safe; later calls
    // return the same object.
    static const std::shared_ptr<JavaObject> instance = std::make_shared<AdQuality>();
    return instance;
  };
  add(std::move(adQuality));

  JavaClassDefinition settings{std::string(kAudienceNetworkSettingsClass)};
  settings.staticMethods["setDataProcessingOptions"] = [](JavaArgs args) -> JavaValue {
    // A null reference and an object of another class both come out of the cast as null, so both
    // get the same exception.
    const auto options = std::dynamic_pointer_cast<StringArray>(Arg<std::shared_ptr<JavaObject>>(args, 0));
    if (!options) throw AndroidJavaException("java.lang.IllegalArgumentException", "expected a String[] of options");
    // Made an array explicitly, so that an empty String[] is logged as [] and not as null.
    Json list = Json::array();
    for (const auto& option : options->Items()) list.push_back(option);
    // Country and state are optional: a call with the options alone logs 0 for both.
    const std::int32_t country = args.size() > 1 ? Arg<std::int32_t>(args, 1) : 0;
    const std::int32_t state = args.size() > 2 ? Arg<std::int32_t>(args, 2) : 0;
    Engine::SdkCallLog::Current()->Append("audience-network", "setDataProcessingOptions",
                                          {{"options", list}, {"country", country}, {"state", state}});
    return {};
  };
  add(std::move(settings));
}

}  // namespace Android
