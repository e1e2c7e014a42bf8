// Starting the Android consent form and moving its answer to the main thread.
#include "kit/privacy/views/AndroidConsentScreenNativeProxy.h"

#include "kit/core/logger/Log.h"
#include "kit/core/utility/ThreadUtility.h"

namespace Tamrel::Privacy {

// Starts the Android consent form and brings its answer back to the caller. The wrapper creates a
// proxy for each request, and the proxy sends the request as JSON to the Java screen with itself
// as listener. The Java side answers through Invoke, which leads to ConsentUpdated and from there,
// on the main thread, to OnConsentUpdated. That last step parses the text and runs the callback
// stored when the request began.
void AndroidConsentScreenNativeProxy::RequestDisplay(const Serialization::ConsentRequest& consentRequest,
                                                     ConsentScreenNativeProxyWrapper::Callback callback) {
  Log::InfoFormat("{0}::RequestDisplay", ClassName);
  requestDisplayCallback = std::move(callback);
  Android::AndroidJavaClass screenClass(ScreenClass);
  // The class reference is let go on every way out.
  struct Release {
    Android::AndroidJavaClass& javaClass;
    ~Release() { javaClass.Dispose(); }
  } release{screenClass};
  const auto screen = screenClass.CallStatic<Android::AndroidJavaObject>("getInstance");
  // A null screen is reported with the same exception type as a Java failure, so callers have one
  // kind to handle.
  if (screen.IsNull()) throw Android::AndroidJavaException("java.lang.NullPointerException", "ConsentScreen.getInstance returned null");
  // shared_from_this needs a proxy already owned by a shared_ptr, which is why the wrapper uses
  // make_shared.
  screen.Call("requestDisplay", Serialization::ToJson(consentRequest),
              std::static_pointer_cast<AndroidConsentScreenNativeProxy>(shared_from_this()));
}

void AndroidConsentScreenNativeProxy::ConsentUpdated(std::string responseJson) {
  // The queued work holds only a weak reference, so it does not prolong the proxy's life; if the
  // proxy is gone by then, the answer is dropped.
  std::weak_ptr<AndroidConsentScreenNativeProxy> self =
      std::static_pointer_cast<AndroidConsentScreenNativeProxy>(shared_from_this());
  Utility::ThreadUtility::ExecuteOnMainThread([self, json = std::move(responseJson)] {
    if (const auto proxy = self.lock()) proxy->OnConsentUpdated(json);
  });
}

Android::JavaValue AndroidConsentScreenNativeProxy::Invoke(const std::string& methodName, Android::JavaArgs args) {
  // Only this method name is handled here; other calls on the listener go to the base class.
  if (methodName != "ConsentUpdated") return AndroidJavaProxy::Invoke(methodName, args);
  ConsentUpdated(Android::Arg<std::string>(args, 0));
  return {};
}

void AndroidConsentScreenNativeProxy::OnConsentUpdated(const std::string& responseJson) {
  Log::InfoFormat("{0}::OnConsentUpdated", ClassName);
  Log::InfoFormat("{0}", responseJson);
  if (!requestDisplayCallback) return;
  // The local copy keeps the running function alive even if the member is replaced during the
  // call.
  const auto callback = requestDisplayCallback;
  auto parsed = Serialization::ParseConsentResponse(responseJson);
  // ParseConsentResponse clears the skipped list when it fails, so these warnings appear only for
  // a response that was read.
  for (const std::string& entry : parsed.skipped) Log::WarningFormat("{0}: consent entry ignored: {1}", ClassName, entry);
  if (auto* error = std::get_if<Serialization::ConsentParseError>(&parsed.result)) {
    Log::ErrorFormat("{0}: the consent response cannot be read ({1}); the consents stay as they were", ClassName,
                     error->message);
    // An empty optional tells the caller that an answer came but could not be read.
    callback(std::nullopt);
    return;
  }
  callback(std::move(std::get<Serialization::ConsentResponse>(parsed.result)));
}

void AndroidConsentScreenNativeProxyWrapper::RequestDisplay(const Serialization::ConsentRequest& consentRequest,
                                                            Callback callback) {
  Log::InfoFormat("{0}::RequestDisplay", ClassName);
  // Replacing the pointer gives up the wrapper's hold on the previous listener.
  proxy_ = std::make_shared<AndroidConsentScreenNativeProxy>();
  proxy_->RequestDisplay(consentRequest, std::move(callback));
}

}  // namespace Tamrel::Privacy
