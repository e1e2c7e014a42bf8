// Settings of the application metadata service: the policy and terms links, per language and
// by default, the store id and the attribution report endpoint.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"

namespace Tamrel::Metadata::Configuration {

// The links for one language (ISO 639-1 two-letter code).
struct LocalizedPrivacyPolicyUrls {
  static constexpr std::string_view TypeName = "Tamrel.Metadata.Configuration.LocalizedPrivacyPolicyUrls";
  std::string isoLanguageCode;
  std::string privacyPolicyUrl;
  std::string termsOfServiceUrl;
  static auto ConfigFields() {
    using R = LocalizedPrivacyPolicyUrls;
    return std::tuple{Config::Field("isoLanguageCode", &R::isoLanguageCode),
                      Config::Field("privacyPolicyUrl", &R::privacyPolicyUrl),
                      Config::Field("termsOfServiceUrl", &R::termsOfServiceUrl)};
  }
};

class ApplicationMetadataConfigNode : public Config::ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.Metadata.Configuration.ApplicationMetadataConfigNode";
  static constexpr std::string_view Key = "core_applicationMetadata";
  static constexpr std::string_view DefaultAssetName = "Application Metadata Config Node";
  // Where attribution reports go now, and where they went before the endpoint moved.
  static constexpr std::string_view DefaultAttributionReportEndpoint = "https://attribution.tamrel.com/v2/report";
  static constexpr std::string_view FormerAttributionReportEndpoint = "https://attribution.tamrel.com/report";

  int companyIndex = 0;
  std::string termsOfServiceUrl;
  std::string privacyPolicyUrl;
  std::vector<LocalizedPrivacyPolicyUrls> localizedUrls;
  std::string advertisingAttributionReportEndpoint{DefaultAttributionReportEndpoint};
  std::string appStoreId;

  // Moves a node still naming the former endpoint to the current one; true when it changed.
  bool UpgradeVersion();

  static auto ConfigFields() {
    using R = ApplicationMetadataConfigNode;
    return std::tuple{Config::Field("companyIndex", &R::companyIndex),
                      Config::Field("termsOfServiceUrl", &R::termsOfServiceUrl),
                      Config::Field("privacyPolicyUrl", &R::privacyPolicyUrl),
                      Config::Field("localizedUrls", &R::localizedUrls),
                      Config::Field("advertisingAttributionReportEndpoint", &R::advertisingAttributionReportEndpoint),
                      Config::Field("appStoreId", &R::appStoreId)};
  }
};

}  // namespace Tamrel::Metadata::Configuration
