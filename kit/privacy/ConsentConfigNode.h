// Settings of the consent service: which view class asks for which consent types, which of them
// are asked for at start, the consent management view and the class of the status store.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"
#include "kit/privacy/ConsentTypes.h"

namespace Tamrel::Privacy {

struct ConsentTypeViewConfiguration {
  static constexpr std::string_view TypeName = "Tamrel.Privacy.ConsentTypeViewConfiguration";

  ConsentType consentType = ConsentType::None;  // a single type or a mask
  std::string consentViewTypeName;              // a view class name
  bool askForConsentAutomatically = false;

  static auto ConfigFields() {
    using R = ConsentTypeViewConfiguration;
    return std::tuple{Config::Field("consentType", &R::consentType), Config::Field("consentViewTypeName", &R::consentViewTypeName),
                      Config::Field("askForConsentAutomatically", &R::askForConsentAutomatically)};
  }
};

class ConsentConfigNode : public Config::ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.Privacy.ConsentConfigNode";
  static constexpr std::string_view Key = "consent";
  static constexpr std::string_view DefaultAssetName = "Consent Config Node";
  // The member of the list, for telling an absent list from an empty one.
  static constexpr std::string_view ConfigurationsMember = "consentTypeViewConfigurations";

  ConsentConfigNode() : ConfigNode(std::string(Key)) {}

  std::vector<ConsentTypeViewConfiguration> consentTypeViewConfigurations;
  std::string consentManagementViewTypeName;
  std::string consentStatusDataTypeName;

  static auto ConfigFields() {
    using R = ConsentConfigNode;
    return std::tuple{Config::Field(ConfigurationsMember, &R::consentTypeViewConfigurations),
                      Config::Field("consentManagementViewTypeName", &R::consentManagementViewTypeName),
                      Config::Field("consentStatusDataTypeName", &R::consentStatusDataTypeName)};
  }
};

}  // namespace Tamrel::Privacy
