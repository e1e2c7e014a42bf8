// AnalyticsTracker: reports ad displays, fills and failures to the analytics service, and once
// per install that the device is a phone. A failure is reported only when a connectivity probe
// succeeds: offline failures only write a warning.
//
// A component on the scene object "AnalyticsTracker", created by the facade; main thread only.
// The fail reports run as routines on this component and die with it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/async/Routine.h"
#include "engine/core/Component.h"
#include "kit/ads/AnalyticsTrackerServices.h"

namespace Engine {
class Transform;
namespace Net {
class HttpClient;
}
}  // namespace Engine

namespace Android {
struct DeviceProfile;
}

namespace Vantorq::HyperCasual {

enum class AdType { interstitial = 0, rewarded = 1, banner = 2 };
std::string_view ToString(AdType type);

class AnalyticsTracker : public ::Engine::Component {
 public:
  static constexpr double TabletDiagonalInches = 7.0;

  explicit AnalyticsTracker(AnalyticsTrackerServices services);
  ~AnalyticsTracker() override;
  AnalyticsTracker(const AnalyticsTracker&) = delete;
  AnalyticsTracker& operator=(const AnalyticsTracker&) = delete;

  // Creates the scene object "AnalyticsTracker" under `parent` (none: at the root) with the tracker.
  static AnalyticsTracker* Create(::Engine::Transform* parent, AnalyticsTrackerServices services);

  void TrackDisplay(AdType adType, std::string_view placement);
  void TrackFill(AdType adType);
  // Waits a frame, probes connectivity, then reports "ad_fail" or warns that the device is offline.
  void TrackAdFail(AdType adType, std::string_view placement);
  void TrackNoTablet();
  static bool IsLimitedAdTracking() { return false; }

  // The diagonal of the device's display is 7 inches or more; unreadable metrics: not a tablet.
  static bool IsTablet(const Android::DeviceProfile& device);
  static bool IsTablet();

 private:
  ::Engine::Routine DelayedFailReport(AdType adType, std::string placement);

  AnalyticsTrackerServices services_;
  std::unique_ptr<::Engine::Net::HttpClient> client_;
};

}  // namespace Vantorq::HyperCasual
