// Creating the status store and forwarding the advertising identifier's consent.
#include "kit/privacy/ConsentStatusController.h"

#include <exception>

#include "engine/async/MainThreadQueue.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/ReflectionUtility.h"

namespace Tamrel::Privacy {
namespace {

std::unique_ptr<IConsentStatusData> CreateStore(const std::string& typeName) {
  std::unique_ptr<IConsentStatusData> store;
  try {
    store = Utility::ReflectionUtility::CreateInstanceAs<IConsentStatusData>(typeName);
  } catch (const std::exception& error) {
    // A store that refuses to be made (a missing module) leaves the kit running without one.
    Log::Error(std::string(error.what()));
  }
  if (!store) {
    Log::ErrorFormat("{0} could not create instance of '{1}'. Consent statuses won't be saved. Check '{2}'", "ConsentStatusController",
                     typeName, "ConsentConfigNode");
  }
  return store;
}

}  // namespace

ConsentStatusController::ConsentStatusController(const std::string& consentStatusDataTypeName,
                                                 AdvertisingId::IAdvertisingIdService* advertisingIdService)
    : consentStatusData_(CreateStore(consentStatusDataTypeName)), advertisingIdService_(advertisingIdService) {
  if (advertisingIdService_ == nullptr) return;
  // Not removed when the controller goes: the advertising identifier service may already be gone
  // then, and the weak reference makes a late report do nothing.
  advertisingIdService_->ConsentStatusChanged() += [weak = std::weak_ptr(consentStatusChanged_)](ConsentStatus status) {
    ::Engine::MainThreadQueue::Dispatch([weak, status] {
      if (const auto changed = weak.lock()) (*changed)(ConsentType::AdvertisingIdentifier, status);
    });
  };
}

ConsentStatus ConsentStatusController::GetConsentStatus(ConsentType consentType) {
  if (consentType == ConsentType::AdvertisingIdentifier)
    return advertisingIdService_ ? advertisingIdService_->GetCachedConsentStatus() : ConsentStatus::Unknown;
  return consentStatusData_ ? consentStatusData_->GetConsentStatus(consentType) : ConsentStatus::Unknown;
}

void ConsentStatusController::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
  if (consentStatusData_) consentStatusData_->SetConsentStatus(consentType, consentStatus);
}

::Engine::Task<bool> ConsentStatusController::SaveConsentStatuses() {
  if (!consentStatusData_) return ::Engine::Task<bool>::FromResult(false);
  return consentStatusData_->SaveConsentStatuses();
}

::Engine::Task<> ConsentStatusController::WaitForInitialization() {
  if (advertisingIdService_ != nullptr) co_await advertisingIdService_->GetAdvertisingIdInfoAsync();
  if (consentStatusData_) co_await consentStatusData_->WaitForInitialization();
}

}  // namespace Tamrel::Privacy
