// Choosing the localized policy and terms links.
#include "kit/metadata/ApplicationMetadataService.h"

#include <algorithm>

#include "engine/runtime/Application.h"
#include "kit/core/services/Core.h"
#include "kit/metadata/SystemLocaleProvider.h"

namespace Tamrel::Metadata {
namespace {

// Loads the metadata settings when the service starts and answers link requests from them. Both
// link getters go through ChooseUrl, which is told by a member pointer which link to read, so one
// search serves policy and terms alike. The device language is asked of SystemLocaleProvider at
// each call, so that class must have read the locale before localized links can follow the device.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); };
  // The size test comes first because std::equal here reads b for the whole length of a.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

void ApplicationMetadataService::InitializeService() {
  applicationIdentifier_ = ::Engine::Application::identifier();
  const auto config = Core::Config();
  node_ = config ? config->GetDeserializedPropertyTree<Configuration::ApplicationMetadataConfigNode>(Configuration::ApplicationMetadataConfigNode::Key)
                 : std::make_shared<Configuration::ApplicationMetadataConfigNode>();
  // Settings that still carry the former endpoint are corrected in memory here.
  node_->UpgradeVersion();
}

std::string ApplicationMetadataService::GetPrivacyPolicyUrl(bool shouldGetMobileView) const {
  // Before InitializeService has run there is no node, and the default link is empty.
  return ChooseUrl(&Configuration::LocalizedPrivacyPolicyUrls::privacyPolicyUrl, node_ ? node_->privacyPolicyUrl : std::string(),
                   shouldGetMobileView);
}

std::string ApplicationMetadataService::GetTermsOfServiceUrl(bool shouldGetMobileView) const {
  return ChooseUrl(&Configuration::LocalizedPrivacyPolicyUrls::termsOfServiceUrl, node_ ? node_->termsOfServiceUrl : std::string(),
                   shouldGetMobileView);
}

std::string ApplicationMetadataService::ChooseUrl(UrlField localized, const std::string& fallback, bool mobile) const {
  std::string url = fallback;
  if (node_ && !node_->localizedUrls.empty()) {
    const std::string language = SystemLocaleProvider::TwoLetterISOLanguageName(SystemLocaleProvider::CultureInfo());
    // The first entry for the language wins: culture "de-AT" gives "de", which matches an entry
    // written "DE". Without a match the default link stays.
    const auto match = std::find_if(node_->localizedUrls.begin(), node_->localizedUrls.end(),
                                    [&](const auto& entry) { return EqualsIgnoringCase(entry.isoLanguageCode, language); });
    if (match != node_->localizedUrls.end()) url = (*match).*localized;
  }
  if (mobile) url += MobileViewUrlSuffix;
  return url;
}

}  // namespace Tamrel::Metadata
