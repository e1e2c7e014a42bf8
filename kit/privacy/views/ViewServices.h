// What the consent views take from the rest of the kit: the configuration, the localized texts
// and the policy links. Views made by the class registry find them through the core; tests
// hand their own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/core/config/Config.h"
#include "kit/metadata/IApplicationMetadataService.h"

namespace Tamrel::Privacy {

// Texts by localization key. A localization service that offers its strings implements this.
class ILocalizedStrings {
 public:
  virtual ~ILocalizedStrings() = default;
  virtual std::string GetString(std::string_view key) const = 0;
};

struct ViewServices {
  std::shared_ptr<Config::Config> config;                    // null: every node has its defaults
  const ILocalizedStrings* localization = nullptr;           // null: no localization service
  const Metadata::IApplicationMetadataService* metadata = nullptr;  // null: links are empty

  // The core's configuration and services, as they are now.
  static ViewServices FromCore();

  // The node under `key`, or one with its defaults.
  template <class Node>
  std::shared_ptr<Node> ReadNode(std::string_view key) const {
    if (config) return config->GetDeserializedPropertyTree<Node>(key);
    return std::make_shared<Node>();
  }
  std::string PrivacyPolicyUrl(bool mobile) const { return metadata ? metadata->GetPrivacyPolicyUrl(mobile) : std::string(); }
  std::string TermsOfServiceUrl(bool mobile) const { return metadata ? metadata->GetTermsOfServiceUrl(mobile) : std::string(); }
};

}  // namespace Tamrel::Privacy
