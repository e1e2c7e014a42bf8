// The cross-promotion service's settings (configuration key "CrossPromo"): the waterfall source
// to create, the settings of each ad unit and the limit of parallel asset downloads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "kit/core/config/ConfigFields.h"
#include "kit/core/config/ConfigNode.h"
#include "kit/crosspromo/AdUnitConfiguration.h"

namespace Tamrel::CrossPromo {

// Holds the settings that CrossPromoService reads once at start-up and keeps until shut-down.
// ConfigFields ties each configuration name to its member, and the member initializers supply the
// values of a node built without any configuration. Such a node has an empty waterfall source, so
// the service logs an error and does not start with it.
class CrossPromoConfigNode : public Config::ConfigNode {
 public:
  static constexpr std::string_view TypeName = "Tamrel.CrossPromo.CrossPromoConfigNode";
  static constexpr std::string_view Key = "CrossPromo";

  CrossPromoConfigNode() : ConfigNode(std::string(Key)) {}

  // Type name handed to reflection to create the waterfall source. It must name a class that
  // implements IWaterfallsSource.
  std::string waterfallsSource;
  EmbeddedSquareAdUnitConfiguration embeddedSquareConfiguration;
  BannerAdUnitConfiguration bannerConfiguration;
  InterstitialConfiguration interstitialConfiguration;
  RewardedConfiguration rewardedConfiguration;
  std::string iosSchemaTranslationUrl = "https://crosspromo.tamrel.com/ios/url-schemes.csv";
  // Passed to the download manager during Initialize, so a later change to the node has no effect
  // on a running service.
  std::int32_t maximumConcurrentDownloads = 3;
  EditorEventBehaviour editorEventBehaviour = EditorEventBehaviour::SendSuccessEvents;

  // Pairs each name with a member pointer. A new setting needs both a member and an entry here,
  // and renaming a string breaks existing configurations that use the old name.
  static auto ConfigFields() {
    using R = CrossPromoConfigNode;
    return std::tuple{Config::Field("waterfallsSource", &R::waterfallsSource),
                      Config::Field("embeddedSquareConfiguration", &R::embeddedSquareConfiguration),
                      Config::Field("bannerConfiguration", &R::bannerConfiguration),
                      Config::Field("interstitialConfiguration", &R::interstitialConfiguration),
                      Config::Field("rewardedConfiguration", &R::rewardedConfiguration),
                      Config::Field("iosSchemaTranslationUrl", &R::iosSchemaTranslationUrl),
                      Config::Field("maximumConcurrentDownloads", &R::maximumConcurrentDownloads),
                      Config::Field("editorEventBehaviour", &R::editorEventBehaviour)};
  }
};

}  // namespace Tamrel::CrossPromo
