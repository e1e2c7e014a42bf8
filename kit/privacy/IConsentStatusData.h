// A store of consent statuses, chosen by class name in the consent configuration.
#pragma once

#include <string>

#include "engine/async/Task.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/privacy/ConsentTypes.h"

namespace Tamrel::Privacy {

class IConsentStatusData : public virtual Utility::ReflectedObject {
 public:
  static constexpr std::string_view FullName = "Tamrel.Privacy.IConsentStatusData";

  // Completes when the store can be read.
  virtual ::Engine::Task<> WaitForInitialization() = 0;
  virtual ConsentStatus GetConsentStatus(ConsentType consentType) = 0;
  virtual void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) = 0;
  // Completes with whether the statuses were saved.
  virtual ::Engine::Task<bool> SaveConsentStatuses() = 0;
};

// The key under which both stores keep a single type: "consent_status_PrivacyPolicy".
inline std::string ConsentStatusKey(ConsentType consentType) { return "consent_status_" + ToString(consentType); }

}  // namespace Tamrel::Privacy
