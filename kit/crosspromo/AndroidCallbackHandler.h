// The Java listener of the web-view ads: each OnAdEventReceived(adId, eventId, data) from the
// Java side is handed to `callback` on the Java-side thread.
#pragma once

#include <functional>
#include <string>

#include "android/AndroidJava.h"

namespace Tamrel::CrossPromo {

using AndroidAdEventReceivedDelegate = std::function<void(const std::string& adId, const std::string& eventId, const std::string& data)>;

class AndroidCallbackHandler final : public ::Android::AndroidJavaProxy {
 public:
  explicit AndroidCallbackHandler(AndroidAdEventReceivedDelegate callback);
  ::Android::JavaValue Invoke(const std::string& methodName, ::Android::JavaArgs args) override;

 private:
  AndroidAdEventReceivedDelegate callback_;
};

}  // namespace Tamrel::CrossPromo
