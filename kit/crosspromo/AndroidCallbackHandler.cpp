// Forwarding of the web-view listener's calls.
#include "kit/crosspromo/AndroidCallbackHandler.h"

#include "android/crosspromotion/WebViewAdClasses.h"

namespace Tamrel::CrossPromo {

namespace {
// A Java null or a missing argument reads as empty text.
std::string TextArg(::Android::JavaArgs args, std::size_t index) {
  if (index >= args.size()) return {};
  if (const auto* text = std::get_if<std::string>(&args[index])) return *text;
  return {};
}
}  // namespace

AndroidCallbackHandler::AndroidCallbackHandler(AndroidAdEventReceivedDelegate callback)
    : AndroidJavaProxy(std::string(::Android::kWebViewAdEventListener)), callback_(std::move(callback)) {}

::Android::JavaValue AndroidCallbackHandler::Invoke(const std::string& methodName, ::Android::JavaArgs args) {
  if (methodName != "OnAdEventReceived") return AndroidJavaProxy::Invoke(methodName, args);
  if (callback_) callback_(TextArg(args, 0), TextArg(args, 1), TextArg(args, 2));
  return {};
}

}  // namespace Tamrel::CrossPromo
