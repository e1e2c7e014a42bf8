// Consent statuses in a container of the data service. This program has no data service, so
// creating this store fails; it stays for configurations that name it.
#pragma once

#include <string>

#include "engine/async/Event.h"
#include "kit/core/services/ServiceInterfaces.h"
#include "kit/privacy/IConsentStatusData.h"

namespace Tamrel::Privacy {

// The operations of a data service this store uses; a data service that offers them implements this.
class IConsentDataContainers {
 public:
  virtual ~IConsentDataContainers() = default;
  virtual std::string DefaultLocalContainerKey() const = 0;
  virtual bool IsContainerInitialized(const std::string& containerKey) const = 0;
  virtual ConsentStatus GetProperty(const std::string& containerKey, const std::string& key, ConsentStatus defaultValue) = 0;
  virtual void SetProperty(const std::string& containerKey, const std::string& key, ConsentStatus value) = 0;
  virtual ::Engine::Task<bool> SaveContainer(const std::string& containerKey) = 0;
  // (container key) once a container can be read.
  virtual ::Engine::Event<std::string>& ContainerInitialized() = 0;
};

class DataServiceConsentStatusData final : public IConsentStatusData {
 public:
  static constexpr std::string_view FullName = "Tamrel.Privacy.DataServiceConsentStatusData";
  static constexpr std::string_view MissingDataModule =
      "DataServiceConsentStatusData requires Data module that is not installed. Either install Data module or change "
      "'$consentStatusDataTypeName' in '$ConsentConfigNode'.";

  // With the core's data service; throws InvalidOperationException when there is none.
  DataServiceConsentStatusData();
  // With the given data service (null behaves as the core without one).
  explicit DataServiceConsentStatusData(Data::IDataService* dataService);
  ~DataServiceConsentStatusData() override;
  DataServiceConsentStatusData(const DataServiceConsentStatusData&) = delete;
  DataServiceConsentStatusData& operator=(const DataServiceConsentStatusData&) = delete;

  ::Engine::Task<> WaitForInitialization() override;
  ConsentStatus GetConsentStatus(ConsentType consentType) override;
  void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
  ::Engine::Task<bool> SaveConsentStatuses() override;

 private:
  // The containers when the store can be used now; logs why not otherwise.
  IConsentDataContainers* Validate() const;

  IConsentDataContainers* containers_ = nullptr;
  std::string containerKey_;
  ::Engine::Event<std::string>::Handler waiting_;
};

}  // namespace Tamrel::Privacy
