// The advertising identifier service on Android: asks the maker's Java class, which answers
// through a listener object on the Java side's thread.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "kit/privacy/AdvertisingIdService.h"

namespace Tamrel::AdvertisingId {

class AndroidAdvertisingIdNativeProxy;

class AndroidAdvertisingIdService final : public AdvertisingIdService {
 public:
  static constexpr std::string_view FullName = "Tamrel.AdvertisingId.AndroidAdvertisingIdService";
  static constexpr std::string_view JavaClass = "com.tamrel.gaid.GoogleAdvertisingId";

  AndroidAdvertisingIdService() = default;
  ~AndroidAdvertisingIdService() override;
  AndroidAdvertisingIdService(const AndroidAdvertisingIdService&) = delete;
  AndroidAdvertisingIdService& operator=(const AndroidAdvertisingIdService&) = delete;

  std::string FullTypeName() const override { return std::string(FullName); }

 protected:
  void FetchAdvertisingIdInfo() override;

 private:
  std::mutex mutex_;
  // Listeners handed out; each stops forwarding when the service goes.
  std::vector<std::shared_ptr<AndroidAdvertisingIdNativeProxy>> listeners_;
};

}  // namespace Tamrel::AdvertisingId
