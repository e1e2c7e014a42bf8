// Settings of the consent screens: localization keys, the plain texts used without the
// localization service, the HTML bodies, and how web pages and the engine are treated.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"

namespace Tamrel::Privacy::Configuration {

// The default bodies: the request greets a new player; the management body is the same
// without the heading.
std::string DefaultRequestHtmlBody();
std::string DefaultManagementHtmlBody();

// Holds the settings that ConsentScreenBase::Show reads for each showing. Most visible texts come
// as a pair, a localization key and a plain text, and ConsentScreenBase::Text picks one of the
// two. The initializers are the values a node has until something overwrites them, so a
// default-constructed node is already complete.
class ConsentScreenConfigNode : public Config::ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.Privacy.Configuration.ConsentScreenConfigNode";
  // Show looks the node up under this key.
  static constexpr std::string_view Key = "consentScreen";
  static constexpr std::string_view DefaultAssetName = "Consent Screen Config Node";

  // When true, the key of each pair is used, provided a localization service exists; otherwise the
  // plain text is. The choice is made once per showing and holds for all its texts.
  bool useLocalizationModule = true;
  // The keys must match entries of the localization data exactly, because Text does not fall back
  // to the plain member when a lookup finds nothing.
  std::string requestHtmlBodyKey = "consent_screen_request_html_body";
  std::string managementHtmlBodyKey = "consent_screen_management_html_body";
  std::string profilingPromptKey = "consent_screen_profiling_prompt";
  std::string analyticsPromptKey = "consent_screen_analytics_prompt";
  // One prompt covers age, terms of service and privacy policy, since ConsentScreen sends them as
  // a single required entry.
  std::string over16YoTosPpPromptKey = "consent_screen_16yo_tos_pp_prompt";
  std::string modifyMyDataPromptKey = "consent_screen_modify_data_prompt";
  std::string removeMyDataPromptKey = "consent_screen_remove_data_prompt";
  std::string tosButtonLabelKey = "consent_screen_tos_button_label";
  std::string ppButtonLabelKey = "consent_screen_pp_button_label";
  std::string playButtonLabelKey = "consent_screen_play_button_label";
  std::string saveButtonLabelKey = "consent_screen_save_button_label";
  // Built anew for each node, so changing one node's body leaves the others and the default as
  // they are.
  std::string requestHtmlBody = DefaultRequestHtmlBody();
  std::string managementHtmlBody = DefaultManagementHtmlBody();
  std::string profilingPrompt = "Personalized ads and content";
  std::string analyticsPrompt = "Content performance and game/app improvement analytics";
  // The text names both documents, and ConsentScreen puts a link to each beside it. A change of
  // wording should keep it in step with those links and with the localized string.
  std::string over16YoTosPpPrompt =
      "I hereby confirm that I am over 16 years old and have read and agreed to Vantorq\u2019s terms of service and "
      "privacy policy";
  std::string modifyMyDataPrompt = "Access or modify my data";
  std::string removeMyDataPrompt = "Remove all my data";
  std::string termsOfServiceButtonLabel = "Terms of Service";
  std::string privacyPolicyButtonLabel = "Privacy Policy";
  std::string playButtonLabel = "Play";
  std::string saveButtonLabel = "Save";
  // Passed on when the addresses of both the privacy policy and the terms of service are
  // requested.
  bool useMobileLayoutForWebPages = true;
  // Copied unchanged into the request's PauseEngine.
  bool pauseEngineWhenDisplayingConsentScreen = true;

  // Pairs each setting's external name with its member, so generic configuration code can walk the
  // fields without knowing this class. A new setting needs an entry here as well as a member, or
  // that code will not see it.
  static auto ConfigFields() {
    using R = ConsentScreenConfigNode;
    using Config::Field;
    // The names are plain strings that the compiler does not compare with the members; renaming a
    // member leaves its external name unchanged.
    return std::tuple{Field("useLocalizationModule", &R::useLocalizationModule),
                      Field("requestHtmlBodyKey", &R::requestHtmlBodyKey),
                      Field("managementHtmlBodyKey", &R::managementHtmlBodyKey),
                      Field("profilingPromptKey", &R::profilingPromptKey),
                      Field("analyticsPromptKey", &R::analyticsPromptKey),
                      Field("over16YoTosPpPromptKey", &R::over16YoTosPpPromptKey),
                      Field("modifyMyDataPromptKey", &R::modifyMyDataPromptKey),
                      Field("removeMyDataPromptKey", &R::removeMyDataPromptKey),
                      Field("tosButtonLabelKey", &R::tosButtonLabelKey),
                      Field("ppButtonLabelKey", &R::ppButtonLabelKey),
                      Field("playButtonLabelKey", &R::playButtonLabelKey),
                      Field("saveButtonLabelKey", &R::saveButtonLabelKey),
                      Field("requestHtmlBody", &R::requestHtmlBody),
                      Field("managementHtmlBody", &R::managementHtmlBody),
                      Field("profilingPrompt", &R::profilingPrompt),
                      Field("analyticsPrompt", &R::analyticsPrompt),
                      Field("over16YoTosPpPrompt", &R::over16YoTosPpPrompt),
                      Field("modifyMyDataPrompt", &R::modifyMyDataPrompt),
                      Field("removeMyDataPrompt", &R::removeMyDataPrompt),
                      Field("termsOfServiceButtonLabel", &R::termsOfServiceButtonLabel),
                      Field("privacyPolicyButtonLabel", &R::privacyPolicyButtonLabel),
                      Field("playButtonLabel", &R::playButtonLabel),
                      Field("saveButtonLabel", &R::saveButtonLabel),
                      Field("useMobileLayoutForWebPages", &R::useMobileLayoutForWebPages),
                      Field("pauseEngineWhenDisplayingConsentScreen", &R::pauseEngineWhenDisplayingConsentScreen)};
  }
};

}  // namespace Tamrel::Privacy::Configuration
