// The consent service: knows for each consent type whether the player granted it, denied it or
// was never asked; asks through the configured views, stores the answers and reports changes.
// A core service; all its operations run on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/privacy/ConsentConfigNode.h"
#include "kit/privacy/ConsentStatusController.h"
#include "kit/privacy/ConsentViewInfo.h"
#include "kit/privacy/IConsentService.h"

namespace Tamrel::Privacy {

class ConsentService final : public CoreService, public virtual IConsentService {
 public:
  static constexpr std::string_view FullName = "Tamrel.Privacy.ConsentService";

  ConsentService();
  ~ConsentService() override;
  ConsentService(const ConsentService&) = delete;
  ConsentService& operator=(const ConsentService&) = delete;

  std::string FullTypeName() const override { return std::string(FullName); }

  ::Engine::Event<ConsentType, ConsentStatus>& ConsentStatusChanged() override { return consentStatusChanged_; }
  // Unknown for a mask, None or All (with a warning), and while unconfigured.
  ConsentStatus GetConsentStatus(ConsentType consentType) override;
  // Stores the status of every single type in the mask; raises nothing and does not save.
  void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
  ::Engine::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) override;
  ::Engine::Task<ConsentViewResult> OpenConsentManagementAsync() override;

  // The view records in asking order.
  const std::vector<ConsentViewInfo>& ConsentViewsInfo() const { return consentViewsInfo_; }
  ConsentType SupportedConsentTypes() const { return supportedConsentTypes_; }
  const std::optional<ConsentViewInfo>& ConsentConfigurationView() const { return consentConfigurationView_; }
  // Null while unconfigured.
  ConsentStatusController* GetConsentStatusController() const { return consentStatusController_.get(); }
  // The ask started by initialization (invalid before it).
  const ::Engine::Task<>& AutomaticAsk() const { return automaticAsk_; }

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  using Statuses = std::vector<std::pair<ConsentType, ConsentStatus>>;

  void BuildViewRecords();
  ::Engine::Task<> AskForConsentAutomatically(std::optional<ConsentType> automaticMask);
  Statuses CurrentStatuses() const;
  void ApplyConsentStatusChange(const std::vector<ConsentState>& states, const Statuses& previous);
  ::Engine::Task<ConsentViewResult> ShowView(const ConsentViewInfo& info, ConsentType consentType,
                                             std::shared_ptr<ConsentStatusController> controller);

  std::shared_ptr<ConsentConfigNode> configNode_;
  std::shared_ptr<ConsentStatusController> consentStatusController_;
  ConsentStatusController::ChangedEvent::Handler controllerSubscription_;
  std::vector<ConsentType> consentTypeValues_;
  std::vector<ConsentViewInfo> consentViewsInfo_;
  ConsentType supportedConsentTypes_ = ConsentType::None;
  std::optional<ConsentViewInfo> consentConfigurationView_;
  ::Engine::Event<ConsentType, ConsentStatus> consentStatusChanged_;
  ::Engine::Task<> automaticAsk_;
  // Expires with the service, so that an ask finishing later leaves it alone.
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

}  // namespace Tamrel::Privacy
