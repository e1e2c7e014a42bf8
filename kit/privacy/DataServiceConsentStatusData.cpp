// The data-service store: every read and write checks the container and the service first.
#include "kit/privacy/DataServiceConsentStatusData.h"

#include <memory>

#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"

namespace Tamrel::Privacy {

// Keeps consent statuses as properties of one container in a data service. Construction finds the
// container operations with a cast and fixes the container key once. Later reads, writes and saves
// go through Validate, and when it yields null they fall back to Unknown, to no effect or to false
// instead of throwing. Waiting subscribes to the service's initialization event, and the
// destructor removes a subscription that is still held.
DataServiceConsentStatusData::DataServiceConsentStatusData() : DataServiceConsentStatusData(Core::Data()) {}

DataServiceConsentStatusData::DataServiceConsentStatusData(Data::IDataService* dataService) {
  // Only a null service throws. A service that lacks the container operations leaves containers_
  // null and the key empty, and the store is still created.
  if (dataService == nullptr) throw InvalidOperationException(std::string(MissingDataModule));
  containers_ = dynamic_cast<IConsentDataContainers*>(dataService);
  if (containers_ != nullptr) containerKey_ = containers_->DefaultLocalContainerKey();
}

DataServiceConsentStatusData::~DataServiceConsentStatusData() {
  // The handler captures this, so it must not stay subscribed after the store is gone. The service
  // is not owned here and has to outlive the store.
  if (containers_ != nullptr && waiting_) containers_->ContainerInitialized() -= waiting_;
}

IConsentDataContainers* DataServiceConsentStatusData::Validate() const {
  if (containerKey_.empty()) {
    Log::ErrorFormat("{0} requires '{1}' to be set. Setting/Getting status of consents will not work.", "DataServiceConsentStatusData",
                     "DefaultLocalContainerKey");
    return nullptr;
  }
  if (containers_ == nullptr) {
    Log::ErrorFormat("{0} not found. Make sure Data module is installed when using '{1}'.", "IDataService",
                     "DataServiceConsentStatusData");
    return nullptr;
  }
  return containers_;
}

ConsentStatus DataServiceConsentStatusData::GetConsentStatus(ConsentType consentType) {
  auto* containers = Validate();
  if (containers == nullptr) return ConsentStatus::Unknown;
  return containers->GetProperty(containerKey_, ConsentStatusKey(consentType), ConsentStatus::Unknown);
}

void DataServiceConsentStatusData::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
  if (auto* containers = Validate()) containers->SetProperty(containerKey_, ConsentStatusKey(consentType), consentStatus);
}

::Engine::Task<bool> DataServiceConsentStatusData::SaveConsentStatuses() {
  auto* containers = Validate();
  if (containers == nullptr) co_return false;
  co_return co_await containers->SaveContainer(containerKey_);
}

::Engine::Task<> DataServiceConsentStatusData::WaitForInitialization() {
  // Without containers there is nothing to wait for, so the task is already complete and callers
  // are not held up.
  if (containers_ == nullptr || containers_->IsContainerInitialized(containerKey_)) return ::Engine::Task<>::CompletedTask();
  // Shared with the handler, which completes it after this method has returned.
  auto done = std::make_shared<::Engine::TaskCompletionSource<>>();
  if (waiting_) containers_->ContainerInitialized() -= waiting_;
  waiting_ = containers_->ContainerInitialized() += [this, done](const std::string& containerKey) {
    // The event also reports other containers; only this store's key completes the wait.
    if (containerKey != containerKey_) return;
    done->TrySetResult();
    containers_->ContainerInitialized() -= waiting_;
    waiting_ = {};
  };
  return done->GetTask();
}

}  // namespace Tamrel::Privacy
