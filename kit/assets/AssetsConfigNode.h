// Settings of the assets service: the content server, the configured resources with their
// variants, the download time-out and how long temporary files are kept.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"

namespace Tamrel::Assets {
// Describes the assets service's settings as nested structs: a node holds resources, and each
// resource holds a default variant and a list of others. Every struct's ConfigFields pairs key
// names with members and gives a default for some. Those defaults repeat the member initialisers,
// so the two must be changed together. AssetRequest is only declared here, which is enough for the
// shared pointer a variant keeps.
class AssetRequest;
}

namespace Tamrel::Assets::Config {

struct AssetsServerConfig {
  static constexpr std::string_view TypeName = "Tamrel.Assets.Config.AssetsServerConfig";
  std::string url;

  static auto ConfigFields() { return std::tuple{Tamrel::Config::Field("url", &AssetsServerConfig::url)}; }
};

// One version of a resource, with a place for it on a server and one among the packaged files,
// each with its own version number. Copying a variant also shares its DownloadRequest, so both
// copies then refer to the same running request.
struct AssetsResourceVariant {
  static constexpr std::string_view TypeName = "Tamrel.Assets.Config.AssetsResourceVariant";
  std::string identifier;
  std::string resourceName;
  std::uint32_t requiredVersion = 1;
  std::string serverRelativePath;
  AssetsServerConfig customServerConfig;
  std::string streamingAssetsPath;
  std::uint32_t versionInStreamingAssets = 1;
  // Run-time only: the request downloading this variant now.
  std::shared_ptr<AssetRequest> DownloadRequest;

  // DownloadRequest is left out on purpose, as it is run-time state and not a setting. The nested
  // server settings are described by their own ConfigFields.
  static auto ConfigFields() {
    using R = AssetsResourceVariant;
    return std::tuple{Tamrel::Config::Field("identifier", &R::identifier),
                      Tamrel::Config::Field("resourceName", &R::resourceName),
                      Tamrel::Config::Field("requiredVersion", &R::requiredVersion, std::uint32_t{1}),
                      Tamrel::Config::Field("serverRelativePath", &R::serverRelativePath),
                      Tamrel::Config::Field("customServerConfig", &R::customServerConfig),
                      Tamrel::Config::Field("streamingAssetsPath", &R::streamingAssetsPath),
                      Tamrel::Config::Field("versionInStreamingAssets", &R::versionInStreamingAssets, std::uint32_t{1})};
  }
};

struct AssetsResource {
  static constexpr std::string_view TypeName = "Tamrel.Assets.Config.AssetsResource";
  std::string identifier;
  AssetsResourceVariant defaultVariant;
  std::vector<AssetsResourceVariant> variants;

  // Looks at the list alone: a resource with just its default variant returns false.
  bool HasVariants() const { return !variants.empty(); }

  static auto ConfigFields() {
    using R = AssetsResource;
    return std::tuple{Tamrel::Config::Field("identifier", &R::identifier),
                      Tamrel::Config::Field("defaultVariant", &R::defaultVariant),
                      Tamrel::Config::Field("variants", &R::variants)};
  }
};

class AssetsConfigNode : public Tamrel::Config::ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.Assets.Config.AssetsConfigNode";
  static constexpr std::string_view Key = "CoreAssets";
  static constexpr std::string_view DefaultAssetName = "Assets Config Node";

  AssetsConfigNode() : ConfigNode(std::string(Key)) {}

  // One minute, the same value AssetDownload falls back to when it is given 0 or less.
  std::int32_t timeout = 60000;                   // milliseconds
  std::int32_t temporaryResourcesRetention = 7;   // days
  AssetsServerConfig serverConfig;
  std::vector<AssetsResource> resources;

  // `temporaryResourcesRetention` days, computed on first use and kept.
  std::chrono::seconds TemporaryResourcesRetentionTimeSpan() {
    // Later changes to temporaryResourcesRetention have no effect once the value is kept, so the
    // settings must be loaded before the first call. There is no lock, so first calls from several
    // threads need outside ordering.
    if (!temporaryResourcesRetentionTimeSpan_) {
      // 7 days give 7 * 86400 = 604800 seconds. The product is taken in 64 bits because 32 bits
      // would overflow beyond 24855 days.
      temporaryResourcesRetentionTimeSpan_ = std::chrono::seconds(std::int64_t{temporaryResourcesRetention} * 86400);
    }
    return *temporaryResourcesRetentionTimeSpan_;
  }

  // The computed time span is not listed, since it is derived from temporaryResourcesRetention.
  static auto ConfigFields() {
    using R = AssetsConfigNode;
    return std::tuple{Tamrel::Config::Field("timeout", &R::timeout, std::int32_t{60000}),
                      Tamrel::Config::Field("temporaryResourcesRetention", &R::temporaryResourcesRetention, std::int32_t{7}),
                      Tamrel::Config::Field("serverConfig", &R::serverConfig),
                      Tamrel::Config::Field("resources", &R::resources)};
  }

 private:
  // Empty until the first call of TemporaryResourcesRetentionTimeSpan, which tells "not computed
  // yet" apart from a retention of 0 days.
  std::optional<std::chrono::seconds> temporaryResourcesRetentionTimeSpan_;
};

// The same node under its public name.
class AssetsConfig : public AssetsConfigNode {
 public:
  // Hides the base's TypeName, while Key, the default asset name and ConfigFields are inherited.
  // Code that reads TypeName through AssetsConfigNode still gets the base's text.
  static constexpr std::string_view TypeName = "Tamrel.Assets.Config.AssetsConfig";
};

}  // namespace Tamrel::Assets::Config
