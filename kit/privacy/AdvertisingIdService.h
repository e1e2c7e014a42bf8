// The advertising identifier service: fetches the identifier and the limit-ad-tracking setting
// from the platform, keeps the last answer and reports changes of the consent status it implies.
// One subclass per platform supplies FetchAdvertisingIdInfo.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/privacy/IAdvertisingIdService.h"

namespace Tamrel::AdvertisingId {

// Answers may arrive on any thread (on Android, the Java side's): the pending answer is completed,
// the cache replaced and ConsentStatusChanged raised on that thread; awaiting callers continue on
// the main thread.
class AdvertisingIdService : public CoreService, public virtual IAdvertisingIdService {
 public:
  static constexpr std::string_view FullName = "Tamrel.AdvertisingId.AdvertisingIdService";

  ::Engine::Event<Privacy::ConsentStatus>& ConsentStatusChanged() override { return consentStatusChanged_; }
  // Starts a platform fetch unless one is under way, whose answer it then shares.
  ::Engine::Task<AdvertisingIdInfo> GetAdvertisingIdInfoAsync() override;
  Privacy::ConsentStatus GetCachedConsentStatus() override;
  // The last answer kept, if any.
  std::optional<AdvertisingIdInfo> CachedAdvertisingIdInfo() const;

  // The platform's answer to FetchAdvertisingIdInfo. Any thread.
  void OnAdvertisingIdInfoReceived(const AdvertisingIdInfo& advertisingIdInfo);

 protected:
  // Must end in OnAdvertisingIdInfoReceived (or throw, which ends the fetch with an error answer).
  virtual void FetchAdvertisingIdInfo() = 0;
  // The class name without its namespace, for messages.
  std::string SimpleName() const;

  // Nothing to start or stop: the first fetch happens when someone asks.
  void InitializeService() override {}
  // A fetch still waiting for the platform ends with an error answer, so that no caller waits
  // for ever on a service that is gone.
  void DeinitializeService() override;

 private:
  ::Engine::Event<Privacy::ConsentStatus> consentStatusChanged_;
  mutable std::mutex mutex_;
  bool awaitingNativeResponse_ = false;
  std::shared_ptr<::Engine::TaskCompletionSource<AdvertisingIdInfo>> taskCompletionSource_;
  std::optional<AdvertisingIdInfo> cachedAdvertisingIdInfo_;
};

}  // namespace Tamrel::AdvertisingId
