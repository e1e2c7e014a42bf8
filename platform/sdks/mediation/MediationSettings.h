// The simulated ad networks behind the mediation SDK stand-in, and the lengths and delays of its
// ads: read from a JSON settings file (assets/sdks/mediation-networks.json in the data folder)
// or built by a test.
//
//   auto settings = Engine::Mediation::MediationSettings::Parse(text);   // throws MediationSettingsError
//   settings.networks.push_back({.name = "SlowNet", .fillRate = 0.5, .loadLatencySeconds = 3});
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Mediation {

class MediationSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One network of the waterfall. A load asks the networks in order; each answers after its
// latency and fills with its fill rate; the first that fills serves the ad.
struct MediationNetwork {
  std::string name;
  double fillRate = 1.0;             // 0..1
  double loadLatencySeconds = 0.5;   // real time each attempt takes
  // Revenue in USD of one impression; empty: the network reports impressions without revenue.
  std::optional<double> revenuePerImpression = 0.001;
  // Placements this network refuses to serve (capped) while its ad is the one loaded.
  std::vector<std::string> cappedPlacements;
};

struct MediationSettings {
  // Seed of the fill decisions: the same settings and the same calls give the same outcomes.
  std::uint64_t seed = 1;
  std::vector<MediationNetwork> networks;
  // Network name to the picture its full-screen ad shows in a window: an image file (png, jpg or
  // gif), relative to the data folder unless absolute; a network without one, or with an
  // unreadable one, shows the plain card. Read from each network's "creative" member.
  std::map<std::string, std::string, std::less<>> creatives;
  // Real time from the init call to its completion callback.
  double initSeconds = 0.2;
  // Length of a shown ad (real time); headless, the ad closes by itself after it.
  double interstitialSeconds = 5.0;
  double rewardedSeconds = 15.0;
  // In a window, the close button appears after this long.
  double closeButtonDelaySeconds = 3.0;
  // Real time before the SDK tries again after a rewarded video failed to load.
  double rewardedRetrySeconds = 5.0;
  // Seconds after the close that the reward callback arrives; empty: before the close.
  std::optional<double> rewardAfterCloseSeconds;
  std::string rewardName = "Coins";
  std::int32_t rewardAmount = 1;
  // Two-letter country reported with impressions.
  std::string country = "US";

  // Throws MediationSettingsError for invalid JSON or a member at fault (with its name).
  static MediationSettings Parse(std::string_view json);
  static MediationSettings Load(const std::filesystem::path& file);
  // The settings file of the running engine's data folder, or the built-in networks when it is
  // missing or at fault (logged as a warning).
  static MediationSettings Packaged();
  // Makes Packaged read `file` instead (a program's choice, such as the game's --mediation);
  // an empty path goes back to the data folder's file. Thread-safe.
  static void UseFile(std::filesystem::path file);
  // Three networks that always fill, for runs without a settings file.
  static MediationSettings Defaults();
};

inline constexpr std::string_view MediationSettingsFile = "sdks/mediation-networks.json";

}  // namespace Engine::Mediation
