// The analytics consent rule of the SDK services.
#include "kit/sdkservices/AnalyticsConsent.h"

namespace Tamrel {

using Privacy::ConsentStatus;
using Privacy::ConsentType;

// Delivers the analytics consent as a yes or no, either inside Start when the answer is known or
// through a subscription while it is Unknown. The subscription sees the callback only weakly, so
// dropping it in Stop ends delivery. After an immediate answer nothing is subscribed, and later
// changes are not followed.
void AnalyticsConsentFollower::Start(Privacy::IConsentService* consentService, Apply apply) {
  Stop();
  if (consentService == nullptr) return;
  const ConsentStatus status = consentService->GetConsentStatus(ConsentType::Analytics);
  if (status != ConsentStatus::Unknown) {
    apply(status == ConsentStatus::Granted);
    return;
  }
  apply_ = std::make_shared<Apply>(std::move(apply));
  consentService_ = consentService;
  subscription_ = consentService->ConsentStatusChanged() += [weak = std::weak_ptr<Apply>(apply_)](ConsentType type,
                                                                                                   ConsentStatus answer) {
    if (type != ConsentType::Analytics || answer == ConsentStatus::Unknown) return;
    // The locked pointer keeps the callback alive for this call, even if the callback itself calls
    // Stop().
    if (const auto apply = weak.lock()) (*apply)(answer == ConsentStatus::Granted);
  };
}

void AnalyticsConsentFollower::Stop() {
  // Needs both the service pointer and the stored delegate, so it comes before they are cleared.
  if (consentService_ != nullptr) consentService_->ConsentStatusChanged() -= subscription_;
  consentService_ = nullptr;
  subscription_ = {};
  apply_.reset();
}

}  // namespace Tamrel
