// The advertising identifier service as other modules see it: the identifier and the
// limit-ad-tracking setting turned into the status of the advertising-identifier consent.
#pragma once

#include <string>

#include "engine/async/Event.h"
#include "engine/async/Task.h"
#include "kit/core/services/CoreService.h"
#include "kit/privacy/ConsentTypes.h"

namespace Tamrel::AdvertisingId {

struct AdvertisingIdInfo {
  bool IsSupported = false;
  std::string Id;
  Privacy::ConsentStatus ConsentStatus = Privacy::ConsentStatus::Unknown;
  std::string ErrorMessage;  // empty when the fetch succeeded
};

class IAdvertisingIdService : public virtual ICoreService {
 public:
  virtual ::Engine::Event<Privacy::ConsentStatus>& ConsentStatusChanged() = 0;
  virtual ::Engine::Task<AdvertisingIdInfo> GetAdvertisingIdInfoAsync() = 0;
  virtual Privacy::ConsentStatus GetCachedConsentStatus() = 0;
};

}  // namespace Tamrel::AdvertisingId
