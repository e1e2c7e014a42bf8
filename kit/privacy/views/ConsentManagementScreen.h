// The consent management screen: the player reviews analytics and personalised adverts, finds
// links to access or remove their data, and saves.
#pragma once

#include "kit/privacy/views/ConsentScreenBase.h"

namespace Tamrel::Privacy {

class ConsentManagementScreen final : public ConsentScreenBase {
 public:
  static constexpr std::string_view FullName = "Tamrel.Privacy.ConsentManagementScreen";

  ConsentManagementScreen() = default;
  explicit ConsentManagementScreen(ViewServices services) : ConsentScreenBase(std::move(services)) {}

  ConsentType SupportedConsentTypes() const override { return ConsentType::All; }
  bool SupportsConsentManagement() const override { return true; }

  Serialization::ConsentRequest PrepareConsentRequest(const Configuration::ConsentScreenConfigNode& config,
                                                      const std::vector<ConsentState>& consentsStates,
                                                      bool localized) const override;

 protected:
  std::string_view SimpleName() const override { return "ConsentManagementScreen"; }
};

}  // namespace Tamrel::Privacy
