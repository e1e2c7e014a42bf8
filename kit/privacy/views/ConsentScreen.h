// The consent screen for a new player: privacy policy with age confirmation, analytics and
// personalised adverts, confirmed with the play button.
#pragma once

#include "kit/privacy/views/ConsentScreenBase.h"

namespace Tamrel::Privacy {

class ConsentScreen final : public ConsentScreenBase {
 public:
  static constexpr std::string_view FullName = "Tamrel.Privacy.ConsentScreen";

  ConsentScreen() = default;
  explicit ConsentScreen(ViewServices services) : ConsentScreenBase(std::move(services)) {}

  ConsentType SupportedConsentTypes() const override {
    return ConsentType::PrivacyPolicy | ConsentType::Analytics | ConsentType::Profiling | ConsentType::Over16YearsOld;
  }
  bool SupportsConsentManagement() const override { return false; }

  Serialization::ConsentRequest PrepareConsentRequest(const Configuration::ConsentScreenConfigNode& config,
                                                      const std::vector<ConsentState>& consentsStates,
                                                      bool localized) const override;

 protected:
  std::string_view SimpleName() const override { return "ConsentScreen"; }
};

}  // namespace Tamrel::Privacy
