// Static fetchAdvertisingIdInfo(listener): the answer comes later, on the Java side's thread, as
// AdvertisingIdInfoReceived(isLimitAdTrackingEnabled, id, errorMessage).
#include "android/AdvertisingIdClasses.h"

#include <memory>
#include <string>

#include "device/DeviceProfile.h"

namespace Android {

void RegisterAdvertisingIdClasses(const std::function<void(JavaClassDefinition)>& add) {
  JavaClassDefinition advertisingId{std::string(kAdvertisingIdClass)};
  advertisingId.staticMethods["fetchAdvertisingIdInfo"] = [](JavaArgs args) -> JavaValue {
    auto listener = Arg<std::shared_ptr<JavaObject>>(args, 0);
    if (!listener) throw AndroidJavaException("java.lang.NullPointerException", "fetchAdvertisingIdInfo needs a listener");
    JavaThread::Post([listener] {
      // The device as it is when the answer is made.
      const auto device = DeviceProfile::Current();
      const JavaValue answer[] = {device->advertisingId.limitAdTracking, device->advertisingId.id, std::string()};
      listener->Invoke("AdvertisingIdInfoReceived", JavaArgs(answer));
    });
    return {};
  };
  add(std::move(advertisingId));
}

}  // namespace Android
