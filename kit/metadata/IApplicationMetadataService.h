// The application metadata the rest of the kit reads: the store application identifier and
// the privacy-policy and terms-of-service links for the device language.
#pragma once

#include <string>
#include <string_view>

#include "kit/core/services/CoreService.h"

namespace Tamrel::Metadata {

class IApplicationMetadataService : public virtual ICoreService {
 public:
  static constexpr std::string_view FullName = "Tamrel.Metadata.IApplicationMetadataService";

  virtual std::string StoreApplicationIdentifier() const = 0;
  virtual std::string GetPrivacyPolicyUrl() const = 0;
  virtual std::string GetPrivacyPolicyUrl(bool shouldGetMobileView) const = 0;
  virtual std::string GetTermsOfServiceUrl() const = 0;
  virtual std::string GetTermsOfServiceUrl(bool shouldGetMobileView) const = 0;
};

}  // namespace Tamrel::Metadata
