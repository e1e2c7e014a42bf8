// The platform's way of showing the native consent form: hands over a request and calls back
// once with the player's answers, or with nothing when the answer could not be read.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "kit/core/services/ReflectionUtility.h"
#include "kit/privacy/views/ConsentMessages.h"

namespace Tamrel::Privacy {

class ConsentScreenNativeProxyWrapper : public virtual Utility::ReflectedObject {
 public:
  static constexpr std::string_view FullName = "Tamrel.Privacy.ConsentScreenNativeProxyWrapper";
  // Called on the main thread; empty when the native side sent something unreadable (logged).
  using Callback = std::function<void(std::optional<Serialization::ConsentResponse>)>;

  // Starts the form; failures of the platform call propagate as exceptions.
  virtual void RequestDisplay(const Serialization::ConsentRequest& consentRequest, Callback callback) = 0;
};

}  // namespace Tamrel::Privacy
