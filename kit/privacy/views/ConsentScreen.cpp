// The request of the new player's consent screen.
#include "kit/privacy/views/ConsentScreen.h"

namespace Tamrel::Privacy {

// Builds the form a new player sees, adding entries in a fixed order: profiling, analytics, then
// one required entry for privacy policy and age together. A type that was not asked for gets no
// entry, so empty states give a request with texts but no consents. Helpers inherited from
// ConsentScreenBase choose the texts and links and work out each granted flag.
Serialization::ConsentRequest ConsentScreen::PrepareConsentRequest(const Configuration::ConsentScreenConfigNode& config,
                                                                   const std::vector<ConsentState>& consentsStates,
                                                                   bool localized) const {
  Serialization::ConsentRequest request;
  if (HasType(consentsStates, ConsentType::Profiling)) request.Consents.push_back(ProfilingEntry(config, consentsStates, localized));
  if (HasType(consentsStates, ConsentType::Analytics)) request.Consents.push_back(AnalyticsEntry(config, consentsStates, localized));
  constexpr ConsentType privacy = ConsentType::PrivacyPolicy | ConsentType::Over16YearsOld;
  if (HasType(consentsStates, ConsentType::PrivacyPolicy) || HasType(consentsStates, ConsentType::Over16YearsOld)) {
    Serialization::Consent entry;
    // Both bits go out even if only one type was asked for; StatesFrom can then match this single
    // answer to either type.
    entry.Type = static_cast<std::uint32_t>(privacy);
    entry.Required = true;
    entry.Prompt = Text(localized, config.over16YoTosPpPromptKey, config.over16YoTosPpPrompt);
    entry.ConsentUrls.push_back({Text(localized, config.tosButtonLabelKey, config.termsOfServiceButtonLabel), TermsOfServiceUrl(config)});
    entry.ConsentUrls.push_back({Text(localized, config.ppButtonLabelKey, config.privacyPolicyButtonLabel), PrivacyPolicyUrl(config)});
    // The first matching state decides: PrivacyPolicy Granted followed by Over16YearsOld Denied
    // gives true.
    entry.Granted = FirstGranted(consentsStates, privacy);
    request.Consents.push_back(std::move(entry));
  }
  request.Body = Text(localized, config.requestHtmlBodyKey, config.requestHtmlBody);
  request.ConfirmButtonTitle = Text(localized, config.playButtonLabelKey, config.playButtonLabel);
  request.PauseEngine = config.pauseEngineWhenDisplayingConsentScreen;
  return request;
}

}  // namespace Tamrel::Privacy
