// The social SDK's settings in the application configuration, under the key "facebook".
// The client token is a secret of the deployment and is never logged.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"

namespace Tamrel::Facebook::Configuration {

class FacebookConfigNode final : public Config::ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.Facebook.Configuration.FacebookConfigNode";
  static constexpr std::string_view ConfigKey = "facebook";
  static constexpr std::string_view DefaultFileName = "Facebook Config Node";

  FacebookConfigNode() : ConfigNode(std::string(ConfigKey)) {}

  std::string appId;
  std::string displayName;
  std::string clientToken;
  bool initializeAutomatically = true;
  bool cookie = true;
  bool status = true;
  bool xfbml = false;

  static auto ConfigFields() {
    using Config::Field;
    return std::tuple{Field("appId", &FacebookConfigNode::appId),
                      Field("displayName", &FacebookConfigNode::displayName),
                      Field("clientToken", &FacebookConfigNode::clientToken),
                      Field("initializeAutomatically", &FacebookConfigNode::initializeAutomatically),
                      Field("cookie", &FacebookConfigNode::cookie),
                      Field("status", &FacebookConfigNode::status),
                      Field("xfbml", &FacebookConfigNode::xfbml)};
  }

  // Valid when the application identifier and the client token are set; logs an error for
  // each one that is not.
  bool IsValid() const override;
};

}  // namespace Tamrel::Facebook::Configuration
