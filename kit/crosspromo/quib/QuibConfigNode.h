// Settings of the cross-promotion server connector (configuration key "CrossPromo.Quib"): the
// server's base URL, the banner host page and which ad units to ask for.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"

namespace Tamrel::CrossPromo::Quib {

class QuibConfigNode : public Config::ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.CrossPromo.Quib.QuibConfigNode";
  static constexpr std::string_view ConfigKey = "CrossPromo.Quib";
  static constexpr std::string_view DefaultServiceUrl = "https://crosspromo.tamrel.com/";
  static constexpr std::string_view FormerServiceUrl = "http://crosspromo.tamrel.com/";
  static constexpr std::string_view DefaultBannerHtmlContainer = "https://crosspromo.tamrel.com/content/banner.html";
  static constexpr std::string_view DefaultEditorIdfa = "11122233-0000-0000-0000-000000000000";

  QuibConfigNode() : ConfigNode(std::string(ConfigKey)) {}

  std::string serviceUrl{DefaultServiceUrl};
  // This field is no longer used. Use value from Application Metadata instead.
  std::string appStoreId;
  bool useDifferentAppIdInEditor = false;
  std::string applicationIdentifier;
  std::string editorIdfa{DefaultEditorIdfa};
  std::string bannerHtmlContainer{DefaultBannerHtmlContainer};
  bool queryForBanners = true;
  bool queryForEmbeddedSquare = true;
  bool queryForInterstitials = true;
  bool queryForRewarded = true;

  // Moves a plain-HTTP default server URL to the HTTPS one; true when the node changed.
  bool UpgradeVersion();
  void OnDeserialization() override { UpgradeVersion(); }

  static auto ConfigFields() {
    using R = QuibConfigNode;
    return std::tuple{Config::Field("serviceUrl", &R::serviceUrl),
                      Config::Field("appStoreId", &R::appStoreId),
                      Config::Field("useDifferentAppIdInEditor", &R::useDifferentAppIdInEditor),
                      Config::Field("applicationIdentifier", &R::applicationIdentifier),
                      Config::Field("editorIdfa", &R::editorIdfa),
                      Config::Field("bannerHtmlContainer", &R::bannerHtmlContainer),
                      Config::Field("queryForBanners", &R::queryForBanners),
                      Config::Field("queryForEmbeddedSquare", &R::queryForEmbeddedSquare),
                      Config::Field("queryForInterstitials", &R::queryForInterstitials),
                      Config::Field("queryForRewarded", &R::queryForRewarded)};
  }
};

// `serviceUrl` with its path replaced by `path` (scheme, host, port and query kept).
std::string WithPath(const std::string& serviceUrl, const std::string& path);

}  // namespace Tamrel::CrossPromo::Quib
