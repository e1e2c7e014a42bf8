// The consent service as other modules see it: statuses per consent type, asking the player,
// and a notice whenever a status changes. Obtained from the core by this interface; may be absent.
#pragma once

#include "engine/async/Event.h"
#include "engine/async/Task.h"
#include "kit/core/services/CoreService.h"
#include "kit/privacy/ConsentTypes.h"

namespace Tamrel::Privacy {

class IConsentService : public virtual ICoreService {
 public:
  // (single type, new status)
  virtual ::Engine::Event<ConsentType, ConsentStatus>& ConsentStatusChanged() = 0;
  // For one single type.
  virtual ConsentStatus GetConsentStatus(ConsentType consentType) = 0;
  // For a single type or a mask.
  virtual void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) = 0;
  virtual ::Engine::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) = 0;
  virtual ::Engine::Task<ConsentViewResult> OpenConsentManagementAsync() = 0;
};

}  // namespace Tamrel::Privacy
