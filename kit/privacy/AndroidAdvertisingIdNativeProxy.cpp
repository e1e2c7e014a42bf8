// Forwarding the Java side's answer to the advertising identifier service.
#include "kit/privacy/AndroidAdvertisingIdNativeProxy.h"

#include "kit/core/logger/Log.h"
#include "kit/privacy/AdvertisingIdService.h"

namespace Tamrel::AdvertisingId {

// Receives the Java callback by method name, checks its loosely typed arguments and passes a typed
// answer to the service. One mutex covers both the forwarding and Detach, so once Detach has
// returned this listener no longer touches the service. That is why the service pointer can be a
// plain, non-owning one.
AndroidAdvertisingIdNativeProxy::AndroidAdvertisingIdNativeProxy(AdvertisingIdService* service)
    : AndroidJavaProxy(std::string(JavaInterface)), service_(service) {}

::Android::JavaValue AndroidAdvertisingIdNativeProxy::Invoke(const std::string& methodName, ::Android::JavaArgs args) {
  // Other methods of the Java object are left to the base class.
  if (methodName != "AdvertisingIdInfoReceived") return AndroidJavaProxy::Invoke(methodName, args);
  // A null text from the Java side reads as empty.
  const auto text = [&args](std::size_t index) {
    // A missing argument or one of another type reads as empty too.
    return index < args.size() && std::holds_alternative<std::string>(args[index]) ? std::get<std::string>(args[index]) : std::string();
  };
  // A malformed answer still ends the fetch (callers wait for it), as tracking limited.
  const bool* limited = args.empty() ? nullptr : std::get_if<bool>(&args[0]);
  if (limited == nullptr) {
    Log::Error(std::string("AndroidAdvertisingIdNativeProxy::AdvertisingIdInfoReceived got no limit-ad-tracking flag."));
    // Passing true makes the consent status Denied, so a missing flag is not taken for consent.
    AdvertisingIdInfoReceived(true, text(1), "malformed answer from the Java side");
    return {};
  }
  AdvertisingIdInfoReceived(*limited, text(1), text(2));
  return {};
}

void AndroidAdvertisingIdNativeProxy::AdvertisingIdInfoReceived(bool isLimitAdTrackingEnabled, const std::string& id,
                                                                const std::string& errorMessage) {
  Log::InfoFormat("{0}::AdvertisingIdInfoReceived isLimitAdTrackingEnabled: {1} id: {2} errorMessage: {3}",
                  fmt::make_format_args("AndroidAdvertisingIdNativeProxy", isLimitAdTrackingEnabled, id, errorMessage));
  // Held until the service call returns, which is what makes Detach wait for an answer in
  // progress.
  const std::lock_guard lock(mutex_);
  // Set even when detached; the service drops answered listeners at its next fetch.
  answered_ = true;
  if (service_ == nullptr) return;
  AdvertisingIdInfo info;
  info.IsSupported = true;
  // The flag is inverted: tracking limited (true) means Denied, not limited means Granted.
  info.ConsentStatus = isLimitAdTrackingEnabled ? Privacy::ConsentStatus::Denied : Privacy::ConsentStatus::Granted;
  info.Id = id;
  info.ErrorMessage = errorMessage;
  service_->OnAdvertisingIdInfoReceived(info);
}

void AndroidAdvertisingIdNativeProxy::Detach() {
  const std::lock_guard lock(mutex_);
  service_ = nullptr;
}

}  // namespace Tamrel::AdvertisingId
