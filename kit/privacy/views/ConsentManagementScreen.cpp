// The request of the consent management screen. Privacy and age stay granted once saved, and
// the advertising-identifier state travels hidden so that the screen leaves it as it is.
#include "kit/privacy/views/ConsentManagementScreen.h"

namespace Tamrel::Privacy {

// Builds the JSON-ready request for the management screen from the configuration and the current
// consent states. Entries are added in a fixed order: profiling, analytics, the joint privacy and
// age entry, the advertising identifier, then two links. A consent entry appears only if its type
// is among the given states, while the links are added regardless. Nothing is stored in the
// object, so each call depends on its arguments and the inherited helpers.
Serialization::ConsentRequest ConsentManagementScreen::PrepareConsentRequest(
    const Configuration::ConsentScreenConfigNode& config, const std::vector<ConsentState>& consentsStates,
    bool localized) const {
  Serialization::ConsentRequest request;
  if (HasType(consentsStates, ConsentType::Profiling)) request.Consents.push_back(ProfilingEntry(config, consentsStates, localized));
  if (HasType(consentsStates, ConsentType::Analytics)) request.Consents.push_back(AnalyticsEntry(config, consentsStates, localized));
  if (HasType(consentsStates, ConsentType::PrivacyPolicy) || HasType(consentsStates, ConsentType::Over16YearsOld)) {
    Serialization::Consent entry;
    // One entry carries both type bits, and either type among the states is enough to add it.
    entry.Type = static_cast<std::uint32_t>(ConsentType::PrivacyPolicy | ConsentType::Over16YearsOld);
    entry.Required = true;
    entry.Hidden = true;
    // Fixed to true, not read from the states, unlike the advertising identifier entry below.
    entry.Granted = true;
    request.Consents.push_back(std::move(entry));
  }
  if (HasType(consentsStates, ConsentType::AdvertisingIdentifier)) {
    Serialization::Consent entry;
    entry.Type = static_cast<std::uint32_t>(ConsentType::AdvertisingIdentifier);
    entry.Hidden = true;
    entry.Granted = FirstGranted(consentsStates, ConsentType::AdvertisingIdentifier);
    request.Consents.push_back(std::move(entry));
  }
  const std::string privacyPolicyUrl = PrivacyPolicyUrl(config);
  // Pairs of pointers let both links share one loop without copying the configured texts.
  for (const auto& [key, plain] : {std::pair{&config.modifyMyDataPromptKey, &config.modifyMyDataPrompt},
                                   std::pair{&config.removeMyDataPromptKey, &config.removeMyDataPrompt}}) {
    // Type keeps its default 0, which marks an entry that only carries links.
    Serialization::Consent link;
    link.Prompt = Text(localized, *key, *plain);
    // Both links lead to the privacy policy address; with no label, the native side shows the
    // address itself.
    link.ConsentUrls.push_back({std::nullopt, privacyPolicyUrl});
    request.Consents.push_back(std::move(link));
  }
  request.Body = Text(localized, config.managementHtmlBodyKey, config.managementHtmlBody);
  request.ConfirmButtonTitle = Text(localized, config.saveButtonLabelKey, config.saveButtonLabel);
  request.PauseEngine = config.pauseEngineWhenDisplayingConsentScreen;
  return request;
}

}  // namespace Tamrel::Privacy
