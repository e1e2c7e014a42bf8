// Settings of the advertising identifier service for the authoring editor; the Android service
// reads none of them.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"
#include "kit/privacy/ConsentTypes.h"

namespace Tamrel::AdvertisingId {

// A new random identifier in the canonical lower-case form ("5f1c2a9e-3b47-4d8a-9c61-0e2f7b8d4a13").
std::string NewGuidText();

class AdvertisingIdConfigNode : public Config::ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.AdvertisingId.AdvertisingIdConfigNode";
  static constexpr std::string_view Key = "advertising_id";
  static constexpr std::string_view DefaultAssetName = "Advertising ID Config Node";

  AdvertisingIdConfigNode() : ConfigNode(std::string(Key)) {}

  bool maskAdvertisingIdConsentValueWhenNotRequired = true;
  Privacy::ConsentStatus editorAdvertisingIdConsentStatus = Privacy::ConsentStatus::Granted;
  std::string editorAdvertisingId = NewGuidText();

  static auto ConfigFields() {
    using R = AdvertisingIdConfigNode;
    return std::tuple{Config::Field("maskAdvertisingIdConsentValueWhenNotRequired", &R::maskAdvertisingIdConsentValueWhenNotRequired),
                      Config::Field("editorAdvertisingIdConsentStatus", &R::editorAdvertisingIdConsentStatus),
                      Config::Field("editorAdvertisingId", &R::editorAdvertisingId)};
  }
};

}  // namespace Tamrel::AdvertisingId
