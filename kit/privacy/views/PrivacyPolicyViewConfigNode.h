// Settings of the privacy policy popup: localization keys, plain texts, and how web pages and
// the engine are treated while it shows.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"
#include "kit/metadata/ApplicationMetadataConfigNode.h"

namespace Tamrel::Privacy::Configuration {

// Carries the privacy popup's settings as plain members, each with a usable default or an empty
// value. A caller reads the node through ViewServices::ReadNode, which builds one from the
// defaults alone when there is no configuration. ConfigFields pairs each member with the name it
// goes by in the field list, so the data can be walked without code written for this node. The
// node only holds values; it opens no popup and looks up no text.
class PrivacyPolicyViewConfigNode : public Config::ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.Privacy.Configuration.PrivacyPolicyViewConfigNode";
  // ReadNode takes the key as an argument and does not derive it from the node type, so callers
  // have to pass this one together with the type.
  static constexpr std::string_view Key = "core.default_pp_screen";
  static constexpr std::string_view DefaultAssetName = "Privacy Policy View Config Node";

  // Kept for configurations that still carry them; the links come from the metadata service.
  std::string termsOfServiceUrl;
  std::string privacyPolicyUrl;
  std::vector<Metadata::Configuration::LocalizedPrivacyPolicyUrls> localizedUrls;
  int companyIndex = 0;

  bool useMobileLayoutForWebPages = true;
  bool pauseEngineWhenDisplayingPopup = true;
  bool useLocalizationModule = true;
  // Each of the six keys has a plain-text twin below, such as popupTitleKey "pp_popup_title" and
  // popupTitleText "Important Notice". A new popup element needs both, and a field entry for each.
  std::string popupTitleKey = "pp_popup_title";
  std::string popupContentKey = "pp_popup_contents_both";
  std::string privacyPolicyButtonLabelKey = "pp_privacy_policy_button_label";
  std::string termsOfServiceButtonLabelKey = "pp_tos_button_label";
  std::string acknowledgeButtonLabelKey = "pp_ack_button_label";
  std::string cancelMessageKey = "pp_cancel_label";
  std::string popupTitleText = "Important Notice";
  std::string popupContentText = "I confirm I have read and accept the Privacy Policy and Terms of Service.";
  std::string privacyPolicyButtonLabelText = "Privacy Policy";
  std::string termsOfServiceButtonLabelText = "Terms of Service";
  std::string acknowledgeButtonLabelText = "Accept & Continue";
  std::string cancelMessageText = "You need to accept the privacy policy first.";

  // The return type is deduced from the tuple, so the body has to stay in the header, where code
  // using the list can see it.
  static auto ConfigFields() {
    using R = PrivacyPolicyViewConfigNode;
    using Config::Field;
    // Member pointers are listed, not values, so one list serves every instance. The quoted names
    // do not follow a renamed member, and a member left out here still compiles.
    return std::tuple{Field("termsOfServiceUrl", &R::termsOfServiceUrl),
                      Field("privacyPolicyUrl", &R::privacyPolicyUrl),
                      Field("localizedUrls", &R::localizedUrls),
                      Field("companyIndex", &R::companyIndex),
                      Field("useMobileLayoutForWebPages", &R::useMobileLayoutForWebPages),
                      Field("pauseEngineWhenDisplayingPopup", &R::pauseEngineWhenDisplayingPopup),
                      Field("useLocalizationModule", &R::useLocalizationModule),
                      Field("popupTitleKey", &R::popupTitleKey),
                      Field("popupContentKey", &R::popupContentKey),
                      Field("privacyPolicyButtonLabelKey", &R::privacyPolicyButtonLabelKey),
                      Field("termsOfServiceButtonLabelKey", &R::termsOfServiceButtonLabelKey),
                      Field("acknowledgeButtonLabelKey", &R::acknowledgeButtonLabelKey),
                      Field("cancelMessageKey", &R::cancelMessageKey),
                      Field("popupTitleText", &R::popupTitleText),
                      Field("popupContentText", &R::popupContentText),
                      Field("privacyPolicyButtonLabelText", &R::privacyPolicyButtonLabelText),
                      Field("termsOfServiceButtonLabelText", &R::termsOfServiceButtonLabelText),
                      Field("acknowledgeButtonLabelText", &R::acknowledgeButtonLabelText),
                      Field("cancelMessageText", &R::cancelMessageText)};
  }
};

}  // namespace Tamrel::Privacy::Configuration
