// Which apps are installed on the device, asked from the Android package manager of the current
// activity. A child of the facade's object; the latest one created is the class-wide instance.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Vantorq::HyperCasual {

class WhitelistMechanism : public ::Engine::Component {
 public:
  static constexpr const char* FacebookMessengerPackage = "com.facebook.orca";

  // The class-wide instance; null before one is created and after it is destroyed.
  static WhitelistMechanism* instance() { return instance_.get(); }

  bool IsFbInstalled() const { return HasApp(FacebookMessengerPackage); }
  // True when the package manager has a launch intent for the package; false when it has none
  // or the Android side cannot be asked.
  bool HasApp(const std::string& productName) const;

  void Awake() override;
  void OnDestroy() override;

 private:
  static ::Engine::Ref<WhitelistMechanism> instance_;
};

}  // namespace Vantorq::HyperCasual
