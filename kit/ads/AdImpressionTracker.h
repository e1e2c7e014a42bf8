// AdImpressionTracker: receives every paid ad impression, keeps the device's lifetime ad revenue
// and reports the thresholds it passes (analytics, attribution, social SDK), and uploads each
// enriched impression record, one at a time, to the impression-collection server from a queue
// persisted across restarts, retrying with a cubic back-off in game time.
//
// Every change of the queue is saved durably: a record is stored before its upload starts and
// removed only once the server has answered it, so a killed app loses nothing and sends again
// at most the one record that was in flight. Timeline lines begin "impression".
//
// A component on the scene object "AdImpressionTracker", created by the mediation adapter under
// its own object; main thread only. The upload routine runs on this component and dies with it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/Routine.h"
#include "engine/core/Component.h"
#include "kit/ads/ImpressionQueue.h"
#include "kit/ads/ImpressionTrackerServices.h"

namespace Engine {
class Transform;
namespace Net {
class HttpClient;
}
}  // namespace Engine

namespace Vantorq::HyperCasual {

class AdImpressionTracker : public ::Engine::Component {
 public:
  static constexpr std::string_view ServerVersion = "v1";
  // Purchase events go with social-SDK thresholds below this index only (up to 1.0 USD).
  static constexpr int MaxFbEventFloor = 11;
  static constexpr std::string_view LifetimeRevenueKey = "ZEL_LIFETIME_REVENUE";

  explicit AdImpressionTracker(ImpressionTrackerServices services);
  ~AdImpressionTracker() override;
  AdImpressionTracker(const AdImpressionTracker&) = delete;
  AdImpressionTracker& operator=(const AdImpressionTracker&) = delete;

  // Creates the scene object "AdImpressionTracker" under `parent` (none: at the root) with the tracker.
  static AdImpressionTracker* Create(::Engine::Transform* parent, ImpressionTrackerServices services);

  // Loads the lifetime revenue and the queue, recomputes the floor indexes and starts the upload.
  void Initialize();
  // Adds an impression: revenue thresholds, enrichment, the persisted queue, the upload. A missing
  // record (or one that is not a key/value map) is ignored.
  void TrackImpression(std::optional<ImpressionRecord> record, std::string_view adMediation, std::optional<double> revenue);

  void OnEnable() override;
  void OnDisable() override;

  // Fields as the inspector would show them.
  double lifetimeRevenue = 0;
  std::vector<double> revenueFloors{0, 0.1, 0.2, 0.3, 0.4, 0.5, 1, 2};
  int actualFloor = 0;
  std::vector<double> revenueAppsFlyerFloors{0, 0.3, 0.4, 0.5, 0.7, 1, 2};
  int actualAppsFlyerFloor = 0;
  std::vector<double> fbImpressionFloors{0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1,
                                         1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 10, 20, 50};
  int actualFbFloor = 0;
  std::vector<ImpressionRecord> impressionList;
  bool impressionSending = false;
  float failCount = 0;

 private:
  void IncreaseLifetimeRevenue(std::optional<double> revenue);
  void TrackImpressionInFacebook();
  void StartSending();
  ::Engine::Routine SendingImpressionData();
  std::string EndpointFor(const ImpressionRecord& record) const;
  bool RemoteSwitch(std::string_view name) const;

  ImpressionTrackerServices services_;
  std::unique_ptr<::Engine::Net::HttpClient> client_;
  bool initialized_ = false;
};

}  // namespace Vantorq::HyperCasual
