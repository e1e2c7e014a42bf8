// Owned by the consent service: reads and writes statuses through the configured store and
// takes the advertising-identifier status from the advertising identifier service.
#pragma once

#include <memory>
#include <string>

#include "engine/async/Event.h"
#include "engine/async/Task.h"
#include "kit/privacy/IAdvertisingIdService.h"
#include "kit/privacy/IConsentStatusData.h"

namespace Tamrel::Privacy {

// ConsentStatusChanged is raised on the main thread, also when the advertising identifier
// service reports a change on another thread.
class ConsentStatusController {
 public:
  using ChangedEvent = ::Engine::Event<ConsentType, ConsentStatus>;

  // Creates the store from its class name (logged and left out when that fails).
  // `advertisingIdService` may be null; it must outlive the controller's use of it.
  ConsentStatusController(const std::string& consentStatusDataTypeName, AdvertisingId::IAdvertisingIdService* advertisingIdService);
  ConsentStatusController(const ConsentStatusController&) = delete;
  ConsentStatusController& operator=(const ConsentStatusController&) = delete;

  ChangedEvent& ConsentStatusChanged() { return *consentStatusChanged_; }
  // Null when the store could not be created.
  IConsentStatusData* ConsentStatusData() const { return consentStatusData_.get(); }

  ConsentStatus GetConsentStatus(ConsentType consentType);
  void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus);
  // The store's save; false at once without a store.
  ::Engine::Task<bool> SaveConsentStatuses();
  // Fetches the advertising identifier (when that service exists), then waits for the store.
  ::Engine::Task<> WaitForInitialization();

 private:
  std::unique_ptr<IConsentStatusData> consentStatusData_;
  AdvertisingId::IAdvertisingIdService* advertisingIdService_;
  // Shared so that a report arriving from another thread after the controller went does nothing.
  std::shared_ptr<ChangedEvent> consentStatusChanged_ = std::make_shared<ChangedEvent>();
};

}  // namespace Tamrel::Privacy
