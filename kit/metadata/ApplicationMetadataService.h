// The core service that knows the app's store identifier and picks the policy and terms links
// for the device language (SystemLocaleProvider), optionally in the mobile page layout.
#pragma once

#include <memory>
#include <string>

#include "kit/metadata/ApplicationMetadataConfigNode.h"
#include "kit/metadata/IApplicationMetadataService.h"

namespace Tamrel::Metadata {

class ApplicationMetadataService final : public CoreService, public virtual IApplicationMetadataService {
 public:
  static constexpr std::string_view FullName = "Tamrel.Metadata.ApplicationMetadataService";
  static constexpr std::string_view MobileViewUrlSuffix = "?layout=mobile";

  std::string FullTypeName() const override { return std::string(FullName); }

  std::string StoreApplicationIdentifier() const override { return applicationIdentifier_; }
  std::string GetPrivacyPolicyUrl() const override { return GetPrivacyPolicyUrl(false); }
  std::string GetPrivacyPolicyUrl(bool shouldGetMobileView) const override;
  std::string GetTermsOfServiceUrl() const override { return GetTermsOfServiceUrl(false); }
  std::string GetTermsOfServiceUrl(bool shouldGetMobileView) const override;

 protected:
  void InitializeService() override;
  void DeinitializeService() override {}

 private:
  using UrlField = std::string Configuration::LocalizedPrivacyPolicyUrls::*;
  std::string ChooseUrl(UrlField localized, const std::string& fallback, bool mobile) const;

  std::string applicationIdentifier_;
  std::shared_ptr<Configuration::ApplicationMetadataConfigNode> node_;
};

}  // namespace Tamrel::Metadata
