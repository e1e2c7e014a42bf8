// The Android consent form: the wrapper starts one form per request through a fresh listener
// proxy, which the Java side calls back with the response JSON on its own thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "android/AndroidJava.h"
#include "kit/privacy/views/ConsentScreenNativeProxyWrapper.h"

namespace Tamrel::Privacy {

// The listener handed to "com.tamrel.privacy.ConsentScreen". Owned by its wrapper; the Java
// side holds it weakly, so a call after the showing ended does nothing.
class AndroidConsentScreenNativeProxy final : public Android::AndroidJavaProxy {
 public:
  static constexpr std::string_view ClassName = "AndroidConsentScreenNativeProxy";
  static constexpr std::string_view ListenerInterface = "com.tamrel.privacy.engineproxy.EngineProxyListener";
  static constexpr std::string_view ScreenClass = "com.tamrel.privacy.ConsentScreen";

  AndroidConsentScreenNativeProxy() : AndroidJavaProxy(std::string(ListenerInterface)) {}

  // Main thread. Java failures propagate as AndroidJavaException.
  void RequestDisplay(const Serialization::ConsentRequest& consentRequest, ConsentScreenNativeProxyWrapper::Callback callback);
  // Called by the Java side (any thread): hands the text to the main thread and returns.
  void ConsentUpdated(std::string responseJson);

  Android::JavaValue Invoke(const std::string& methodName, Android::JavaArgs args) override;

 private:
  void OnConsentUpdated(const std::string& responseJson);

  ConsentScreenNativeProxyWrapper::Callback requestDisplayCallback;
};

class AndroidConsentScreenNativeProxyWrapper final : public ConsentScreenNativeProxyWrapper {
 public:
  static constexpr std::string_view FullName = "Tamrel.Privacy.AndroidConsentScreenNativeProxyWrapper";
  static constexpr std::string_view ClassName = "AndroidConsentScreenNativeProxyWrapper";

  void RequestDisplay(const Serialization::ConsentRequest& consentRequest, Callback callback) override;

 private:
  std::shared_ptr<AndroidConsentScreenNativeProxy> proxy_;  // the listener of the last request
};

}  // namespace Tamrel::Privacy
