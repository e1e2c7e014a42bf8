// Hands the player's analytics consent to an outside SDK: at once when it is known, otherwise
// when the consent service reports the answer. Shared by analytics and crash reporting.
#pragma once

#include <functional>
#include <memory>

#include "engine/async/Event.h"
#include "kit/privacy/IConsentService.h"

namespace Tamrel {

// Owned by the service that feeds an SDK. Stop() before the consent service goes away; a
// follower destroyed without Stop() leaves a subscription that does nothing.
class AnalyticsConsentFollower {
 public:
  using Apply = std::function<void(bool granted)>;

  AnalyticsConsentFollower() = default;
  AnalyticsConsentFollower(const AnalyticsConsentFollower&) = delete;
  AnalyticsConsentFollower& operator=(const AnalyticsConsentFollower&) = delete;

  // Reads the Analytics status: Granted or Denied call `apply` now. Unknown waits for the
  // consent service's events; each later Analytics answer, Granted or Denied, calls `apply`.
  // Without a consent service nothing is called. Starting again stops the earlier start.
  void Start(Privacy::IConsentService* consentService, Apply apply);
  void Stop();
  bool IsWaiting() const { return consentService_ != nullptr; }

 private:
  Privacy::IConsentService* consentService_ = nullptr;
  ::Engine::Delegate<Privacy::ConsentType, Privacy::ConsentStatus> subscription_;
  // Shared with the subscription, so that it outlives neither this object nor its `apply`.
  std::shared_ptr<Apply> apply_;
};

}  // namespace Tamrel
