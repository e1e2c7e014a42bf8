// Settings of the remote configuration: which configuration the editor uses, the web build's
// project identifiers (carried only), and the name of the remote entry holding the core patch.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"

namespace Tamrel::Firebase::Configuration {

enum class RemoteConfigEditorMode { Disabled = 0, UseAndroidConfiguration = 1, UseWebglConfiguration = 2 };

class FirebaseRemoteConfigConfigNode : public Config::ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.Firebase.Configuration.FirebaseRemoteConfigConfigNode";
  static constexpr std::string_view Key = "core_firebaseRemoteConfig";
  static constexpr std::string_view DefaultAssetName = "Firebase Remote Config Config Node";

  RemoteConfigEditorMode remoteConfigEditorMode = RemoteConfigEditorMode::Disabled;
  std::string appId;
  std::string apiKey;  // a secret: never logged
  std::string projectId;
  std::string coreDiffKey = "CORE_CONFIG_DIFF";

  static auto ConfigFields() {
    using R = FirebaseRemoteConfigConfigNode;
    return std::tuple{Config::Field("remoteConfigEditorMode", &R::remoteConfigEditorMode),
                      Config::Field("appId", &R::appId),
                      Config::Field("apiKey", &R::apiKey),
                      Config::Field("projectId", &R::projectId),
                      Config::Field("coreDiffKey", &R::coreDiffKey)};
  }
};

// A fetched map as the web build receives it.
struct FirebaseRemoteConfigResponse {
  std::map<std::string, std::string> entries;
};

}  // namespace Tamrel::Firebase::Configuration
