// Sharing one platform fetch between callers and keeping the last answer.
#include "kit/privacy/AdvertisingIdService.h"

#include <exception>

#include "engine/log/Milestones.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::AdvertisingId {

// Lets callers that ask at the same time share one platform fetch through a common completion
// source. A request creates the source and starts the fetch; the platform's answer, an exception
// or the service's stop completes it. The mutex guards the source, the waiting flag and the cached
// answer, and is released before the fetch, completions and events run, since those may call back
// into this class and the mutex is not recursive.
std::string AdvertisingIdService::SimpleName() const {
  const std::string name = FullTypeName();
  const auto dot = name.rfind('.');
  // "Tamrel.AdvertisingId.AndroidAdvertisingIdService" gives "AndroidAdvertisingIdService".
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

::Engine::Task<AdvertisingIdInfo> AdvertisingIdService::GetAdvertisingIdInfoAsync() {
  Log::InfoFormat("{0}::GetAdvertisingIdInfo", SimpleName());
  std::shared_ptr<::Engine::TaskCompletionSource<AdvertisingIdInfo>> pending;
  bool start = false;
  {
    const std::lock_guard lock(mutex_);
    if (!awaitingNativeResponse_ || !taskCompletionSource_) {
      awaitingNativeResponse_ = true;
      taskCompletionSource_ = std::make_shared<::Engine::TaskCompletionSource<AdvertisingIdInfo>>();
      start = true;
    }
    // The local copy keeps the source alive and reachable even if the answer arrives, and clears
    // the member, before this caller waits.
    pending = taskCompletionSource_;
  }
  if (start) {
    try {
      FetchAdvertisingIdInfo();
    } catch (const std::exception& error) {
      // Without an answer every caller would wait for ever; the fetch ends with the error instead.
      Log::ErrorFormat("{0}::FetchAdvertisingIdInfo failed: {1}", SimpleName(), std::string(error.what()));
      AdvertisingIdInfo failed;
      failed.ErrorMessage = error.what();
      {
        const std::lock_guard lock(mutex_);
        // The fetch may have been answered before it threw and another caller may have begun a new
        // one; the flag then belongs to that newer fetch and must stay set.
        if (taskCompletionSource_ == pending) awaitingNativeResponse_ = false;
      }
      // An error answer goes to the waiting callers only; it is not cached and raises no event.
      pending->TrySetResult(failed);
    }
  }
  co_return co_await pending->GetTask();
}

void AdvertisingIdService::OnAdvertisingIdInfoReceived(const AdvertisingIdInfo& advertisingIdInfo) {
  const std::string status = Privacy::ToString(advertisingIdInfo.ConsentStatus);
  Log::InfoFormat("{0}::OnAdvertisingIdInfoReceived AdvertisingIdInfo.ConsentStatus: {1} AdvertisingIdInfo.Id: {2}", SimpleName(), status,
                  advertisingIdInfo.Id);
  std::shared_ptr<::Engine::TaskCompletionSource<AdvertisingIdInfo>> pending;
  bool changed = false;
  {
    const std::lock_guard lock(mutex_);
    // Taking the source out makes the next request start a new fetch instead of getting this
    // answer.
    pending = std::move(taskCompletionSource_);
    taskCompletionSource_.reset();
    // The first answer counts as a change, because nothing is cached yet.
    if (!cachedAdvertisingIdInfo_ || cachedAdvertisingIdInfo_->ConsentStatus != advertisingIdInfo.ConsentStatus) {
      cachedAdvertisingIdInfo_ = advertisingIdInfo;
      changed = true;
    }
    awaitingNativeResponse_ = false;
  }
  // An answer that comes when nobody waits, for instance after the service stopped, completes
  // nothing.
  if (pending) pending->TrySetResult(advertisingIdInfo);
  ::Engine::Milestones::Write("consent", "advertising identifier: " + status);
  if (changed) consentStatusChanged_(advertisingIdInfo.ConsentStatus);
}

void AdvertisingIdService::DeinitializeService() {
  std::shared_ptr<::Engine::TaskCompletionSource<AdvertisingIdInfo>> pending;
  {
    const std::lock_guard lock(mutex_);
    pending = std::move(taskCompletionSource_);
    taskCompletionSource_.reset();
    // The cached answer is left in place; only the waiting fetch is ended.
    awaitingNativeResponse_ = false;
  }
  if (!pending) return;
  AdvertisingIdInfo stopped;
  stopped.ErrorMessage = "The advertising identifier service stopped before the platform answered.";
  pending->TrySetResult(stopped);
}

Privacy::ConsentStatus AdvertisingIdService::GetCachedConsentStatus() {
  const std::lock_guard lock(mutex_);
  // Unknown means that no platform answer has been kept yet.
  return cachedAdvertisingIdInfo_ ? cachedAdvertisingIdInfo_->ConsentStatus : Privacy::ConsentStatus::Unknown;
}

std::optional<AdvertisingIdInfo> AdvertisingIdService::CachedAdvertisingIdInfo() const {
  const std::lock_guard lock(mutex_);
  return cachedAdvertisingIdInfo_;
}

}  // namespace Tamrel::AdvertisingId
