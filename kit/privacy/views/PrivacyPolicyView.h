// The privacy policy popup: a native popup with a notice, links to the terms of service and the
// privacy policy and an acknowledge button; closing it grants every type it was shown for.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/async/Event.h"
#include "engine/async/Task.h"
#include "engine/core/Object.h"
#include "kit/privacy/IConsentView.h"
#include "kit/privacy/views/PrivacyPolicyViewConfigNode.h"
#include "kit/privacy/views/PrivacyPolicyViewController.h"
#include "kit/privacy/views/ViewServices.h"

namespace Tamrel::Privacy {

// Main thread only. Destroying the view while the popup is open makes its Show fail with
// TaskCanceledException.
class PrivacyPolicyView final : public IConsentView {
 public:
  static constexpr std::string_view FullName = "Tamrel.Privacy.PrivacyPolicyView";
  static constexpr std::string_view ProxyObjectName = "core_default_pp_tos_view";
  static constexpr std::string_view PopupClass = "com.vantorq.privacy.PrivacyPopup";

  PrivacyPolicyView() : services_(ViewServices::FromCore()) {}
  explicit PrivacyPolicyView(ViewServices services) : services_(std::move(services)) {}
  ~PrivacyPolicyView() override;

  ConsentType SupportedConsentTypes() const override { return supportedConsentTypes_; }
  void SetSupportedConsentTypes(ConsentType types) { supportedConsentTypes_ = types; }
  bool SupportsConsentManagement() const override { return false; }

  ::Engine::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) override;

 private:
  void OnPopupClosed();
  void Detach();
  // Configures and opens the native popup.
  void OpenPopup(const Configuration::PrivacyPolicyViewConfigNode& config);

  ViewServices services_;
  ConsentType supportedConsentTypes_ = ConsentType::PrivacyPolicy | ConsentType::Analytics | ConsentType::Profiling |
                                       ConsentType::Over16YearsOld;
  // The pending close; empty while no popup is shown.
  std::shared_ptr<::Engine::TaskCompletionSource<>> taskCompletionSource;
  ::Engine::Ref<PrivacyPolicyViewController> controller_;
  ::Engine::Event<>::Handler closedToken_;
};

}  // namespace Tamrel::Privacy
