// Per-unit settings of the cross-promotion service: the default placement and how many ads per
// placement get their assets downloaded as soon as a waterfall arrives.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "kit/core/config/ConfigFields.h"

namespace Tamrel::CrossPromo {

// Holds the settings of the ad unit kinds and lists them as named fields for the configuration
// code. A common base carries the shared settings, and the final classes add their own where they
// need to and return the full list from ConfigFields as a tuple. A new setting needs an entry in
// that tuple as well, or the list will not contain it.
enum class EmbeddedSquareBehaviourOnClick : std::int32_t { DoNothing = 0, ShowNextVideo = 1, Hide = 2 };
enum class EditorEventBehaviour : std::int32_t { SendSuccessEvents = 0, SendFailedEvents = 1 };

class AdUnitConfiguration {
 public:
  virtual ~AdUnitConfiguration() = default;

  std::string defaultPlacementIdentifier = "default";
  std::int32_t adsDownloadedInAdvance = 1;

 protected:
  // Protected construction and copying mean the base can't be created or copied on its own, which
  // keeps a derived object from being sliced.
  AdUnitConfiguration() = default;
  AdUnitConfiguration(const AdUnitConfiguration&) = default;
  AdUnitConfiguration& operator=(const AdUnitConfiguration&) = default;

  template <class R>
  static auto BaseFields() {
    // &R::member names an inherited member, so its type is a pointer to a member of
    // AdUnitConfiguration. The template arguments are spelled out so that R is the configuration
    // class and not the base.
    return std::tuple{Config::Field<R, std::string>("defaultPlacementIdentifier", &R::defaultPlacementIdentifier),
                      Config::Field<R, std::int32_t>("adsDownloadedInAdvance", &R::adsDownloadedInAdvance)};
  }
};

class EmbeddedSquareAdUnitConfiguration final : public AdUnitConfiguration {
 public:
  static constexpr std::string_view TypeName = "Tamrel.CrossPromo.EmbeddedSquareAdUnitConfiguration";
  // Set in the body because a constructor can't initialise a base class's member in its own
  // initialiser list; it replaces the base default of 1.
  EmbeddedSquareAdUnitConfiguration() { adsDownloadedInAdvance = 2; }

  EmbeddedSquareBehaviourOnClick behaviourOnClick = EmbeddedSquareBehaviourOnClick::ShowNextVideo;

  static auto ConfigFields() {
    using R = EmbeddedSquareAdUnitConfiguration;
    // Gives three fields, the two shared ones first.
    return std::tuple_cat(BaseFields<R>(), std::tuple{Config::Field("behaviourOnClick", &R::behaviourOnClick)});
  }
};

class BannerAdUnitConfiguration final : public AdUnitConfiguration {
 public:
  static constexpr std::string_view TypeName = "Tamrel.CrossPromo.BannerAdUnitConfiguration";
  static auto ConfigFields() { return BaseFields<BannerAdUnitConfiguration>(); }
};

class InterstitialConfiguration final : public AdUnitConfiguration {
 public:
  static constexpr std::string_view TypeName = "Tamrel.CrossPromo.InterstitialConfiguration";
  static auto ConfigFields() { return BaseFields<InterstitialConfiguration>(); }
};

class RewardedConfiguration final : public AdUnitConfiguration {
 public:
  static constexpr std::string_view TypeName = "Tamrel.CrossPromo.RewardedConfiguration";
  static auto ConfigFields() { return BaseFields<RewardedConfiguration>(); }
};

}  // namespace Tamrel::CrossPromo
