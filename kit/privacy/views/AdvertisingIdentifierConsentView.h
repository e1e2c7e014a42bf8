// The advertising-identifier consent "view": shows nothing and hands back the states it was
// given, since that status follows the operating system's setting.
#pragma once

#include <string_view>

#include "kit/privacy/IConsentView.h"

namespace Tamrel::Privacy {

class AdvertisingIdentifierConsentView final : public IConsentView {
 public:
  static constexpr std::string_view FullName = "Tamrel.Privacy.AdvertisingIdentifierConsentView";

  ConsentType SupportedConsentTypes() const override { return ConsentType::AdvertisingIdentifier; }
  bool SupportsConsentManagement() const override { return false; }
  ::Engine::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) override;
};

}  // namespace Tamrel::Privacy
