// Consent statuses on the engine's persistent key-value store, one integer per single type.
#pragma once

#include "kit/privacy/IConsentStatusData.h"

namespace Tamrel::Privacy {

// A stored value that is not a status number reads as Unknown (logged) and is left as it is.
class PrefsConsentStatusData final : public IConsentStatusData {
 public:
  static constexpr std::string_view FullName = "Tamrel.Privacy.PrefsConsentStatusData";

  ::Engine::Task<> WaitForInitialization() override;
  ConsentStatus GetConsentStatus(ConsentType consentType) override;
  void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
  // Completes with true at once; the key-value store reaches the disk on its own save.
  ::Engine::Task<bool> SaveConsentStatuses() override;
};

}  // namespace Tamrel::Privacy
