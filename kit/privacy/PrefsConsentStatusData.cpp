// Reading and writing consent statuses through Engine::PlayerPrefs.
#include "kit/privacy/PrefsConsentStatusData.h"

#include <limits>

#include "engine/store/PrefsStore.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::Privacy {

::Engine::Task<> PrefsConsentStatusData::WaitForInitialization() { return ::Engine::Task<>::CompletedTask(); }

// Reads one type's status and falls back to Unknown for a missing key, a value that is not a
// number, or a number outside the enum. Only the last two are logged, so a type that was never
// stored stays quiet.
ConsentStatus PrefsConsentStatusData::GetConsentStatus(ConsentType consentType) {
  const std::string key = ConsentStatusKey(consentType);
  if (!::Engine::PlayerPrefs::HasKey(key)) return ConsentStatus::Unknown;
  // A key of another type reads as the given default, so two defaults tell a text from a number.
  const int low = ::Engine::PlayerPrefs::GetInt(key, std::numeric_limits<int>::min());
  // A stored 1 gives 1 and 1 and passes; a text gives the smallest and the largest int, which
  // differ.
  const int high = ::Engine::PlayerPrefs::GetInt(key, std::numeric_limits<int>::max());
  if (low != high) {
    Log::ErrorFormat("{0} stored value of '{1}' is not a number. Consent status is treated as '{2}'.", "PrefsConsentStatusData", key,
                     ToString(ConsentStatus::Unknown));
    return ConsentStatus::Unknown;
  }
  // There is no default label, so a compiler can warn when a new status is missing here. Numbers
  // without a case drop through to the error below.
  switch (static_cast<ConsentStatus>(low)) {
    case ConsentStatus::Unknown:
    case ConsentStatus::Granted:
    case ConsentStatus::Denied:
      return static_cast<ConsentStatus>(low);
  }
  Log::ErrorFormat("{0} stored value {1} of '{2}' is not a consent status. Consent status is treated as 'Unknown'.",
                   "PrefsConsentStatusData", low, key);
  return ConsentStatus::Unknown;
}

// Writes the enum's number, which GetConsentStatus casts back, so renumbering ConsentStatus would
// change the meaning of values already stored.
void PrefsConsentStatusData::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
  ::Engine::PlayerPrefs::SetInt(ConsentStatusKey(consentType), static_cast<int>(consentStatus));
}

::Engine::Task<bool> PrefsConsentStatusData::SaveConsentStatuses() { return ::Engine::Task<bool>::FromResult(true); }

}  // namespace Tamrel::Privacy
