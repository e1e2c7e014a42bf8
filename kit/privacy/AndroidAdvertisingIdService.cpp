// The Android fetch: a new listener per fetch, given to the Java class's static method.
#include "kit/privacy/AndroidAdvertisingIdService.h"

#include "android/AndroidJava.h"
#include "kit/core/logger/Log.h"
#include "kit/privacy/AndroidAdvertisingIdNativeProxy.h"

namespace Tamrel::AdvertisingId {

AndroidAdvertisingIdService::~AndroidAdvertisingIdService() {
  const std::lock_guard lock(mutex_);
  for (const auto& listener : listeners_) listener->Detach();
}

void AndroidAdvertisingIdService::FetchAdvertisingIdInfo() {
  Log::InfoFormat("{0}::FetchAdvertisingIdInfo", SimpleName());
  auto listener = std::make_shared<AndroidAdvertisingIdNativeProxy>(this);
  {
    const std::lock_guard lock(mutex_);
    // Listeners whose answer came are done; only those still waiting are kept.
    std::erase_if(listeners_, [](const auto& kept) { return kept->HasAnswered(); });
    listeners_.push_back(listener);
  }
  ::Android::AndroidJavaClass javaClass{std::string(JavaClass)};
  javaClass.CallStatic<void>("fetchAdvertisingIdInfo", listener);
  javaClass.Dispose();
}

}  // namespace Tamrel::AdvertisingId
