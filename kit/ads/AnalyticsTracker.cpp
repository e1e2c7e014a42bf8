// The ad analytics tracker: ad events, the tablet test and the delayed fail report.
#include "kit/ads/AnalyticsTracker.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "device/DeviceProfile.h"
#include "engine/async/RoutineScheduler.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "net/HttpClient.h"

namespace Vantorq::HyperCasual {
namespace {

// Sends ad events to analytics through the functions in services_ and holds a failure event back
// until a network probe has answered. Displays and fills are logged at once on the caller's stack,
// while a failure starts a routine that waits a frame, sends a request through client_ and logs
// only on a good answer. Banner ads are dropped at the entry of the display, fill and fail
// methods. The tablet test works out the screen diagonal from the device profile and decides
// whether the "no_tablet" event is sent.
constexpr std::string_view Milestone = "ads";
// A probe that never answers must not keep a routine alive for ever; its end counts as offline.
constexpr std::chrono::seconds ProbeTimeout{15};
// Only the outcome of the probe is used, never its body, so 64 << 10 = 65536 bytes is enough.
constexpr std::int64_t MaxProbeBytes = 64 << 10;

}  // namespace

std::string_view ToString(AdType type) {
  switch (type) {
    case AdType::interstitial: return "interstitial";
    case AdType::rewarded: return "rewarded";
    case AdType::banner: return "banner";
  }
  return "unknown";
}

AnalyticsTracker::AnalyticsTracker(AnalyticsTrackerServices services)
    : services_(std::move(services)), client_(std::make_unique<::Engine::Net::HttpClient>()) {}

// The engine stops this component's routines before it is destroyed, so no routine outlives the client.
AnalyticsTracker::~AnalyticsTracker() = default;

AnalyticsTracker* AnalyticsTracker::Create(::Engine::Transform* parent, AnalyticsTrackerServices services) {
  auto* object = ::Engine::GameObject::Create("AnalyticsTracker");
  if (parent) object->transform()->SetParent(parent, false);
  return object->AddComponent<AnalyticsTracker>(std::move(services));
}

void AnalyticsTracker::TrackDisplay(AdType adType, std::string_view placement) {
  if (adType == AdType::banner || !services_.logEvent) return;
  services_.logEvent("ad", {{"ad_type", std::string(ToString(adType))}, {"ad_location", std::string(placement)}});
  // A rewarded display gives two events, "ad" and then "ad_video"; an interstitial gives the first
  // only.
  if (adType == AdType::rewarded) services_.logEvent("ad_video", {{"ad_location", std::string(placement)}});
}

void AnalyticsTracker::TrackFill(AdType adType) {
  if (adType == AdType::banner || !services_.logEvent) return;
  services_.logEvent("ad_fill", {{"ad_type", std::string(ToString(adType))}});
}

void AnalyticsTracker::TrackAdFail(AdType adType, std::string_view placement) {
  if (adType == AdType::banner) return;
  if (!isActiveAndEnabled()) return;  // a routine can't run on an inactive object
  // The placement is copied into a string because the routine runs on after the caller's view may
  // have ended.
  StartCoroutine(DelayedFailReport(adType, std::string(placement))).SetName("AnalyticsTracker.DelayedFailReport");
}

void AnalyticsTracker::TrackNoTablet() {
  if (!services_.logEventOnce || IsTablet()) return;
  services_.logEventOnce("no_tablet");
}

bool AnalyticsTracker::IsTablet(const Android::DeviceProfile& device) {
  const auto& display = device.display;
  // The emulated display has one density for both directions.
  const double xdpi = display.densityDpi;
  const double ydpi = display.densityDpi;
  // The negated comparisons also reject a NaN density, and the test keeps zero out of the
  // divisions below.
  if (!(xdpi > 0) || !(ydpi > 0) || display.widthPixels <= 0 || display.heightPixels <= 0) return false;
  // Pixels divided by density give inches per side. 1200 x 1920 at 240 dpi is 5 by 8 inches, a
  // diagonal of about 9.4, so a tablet; 1080 x 2400 at 400 dpi is 2.7 by 6, about 6.6, so not.
  const double diagonal = std::hypot(display.heightPixels / ydpi, display.widthPixels / xdpi);
  return std::isfinite(diagonal) && diagonal >= TabletDiagonalInches;
}

bool AnalyticsTracker::IsTablet() {
  try {
    const auto device = Android::DeviceProfile::Current();
    return device && IsTablet(*device);
  } catch (const std::exception& error) {
    ::Engine::Debug::LogWarning(std::string("AnalyticsTracker :: IsTablet :: ") + error.what());
    return false;
  }
}

::Engine::Routine AnalyticsTracker::DelayedFailReport(AdType adType, std::string placement) {
  co_await ::Engine::NextFrame();
  ::Engine::Net::HttpRequest request;
  request.url = services_.connectivityProbeUrl;
  request.connectTimeout = ProbeTimeout;
  request.stallTimeout = ProbeTimeout;
  request.maxBodyBytes = MaxProbeBytes;
  auto transfer = client_->Send(std::move(request));
  auto completion = transfer->Completion();
  const ::Engine::Net::HttpResponse response = co_await std::move(completion);
  transfer.reset();
  // A status below 400 counts as online, so 204 or 302 lets the report through, while 404 or 500
  // is treated like a lost connection.
  if (response.error != ::Engine::Net::TransferError::None || response.statusCode >= 400 || !response.HasHttpResponse()) {
    ::Engine::Debug::LogWarning("No internet connection");
    ::Engine::Milestones::Write(Milestone, "ad failure not reported: offline");
    co_return;
  }
  if (services_.logEvent) {
    services_.logEvent("ad_fail", {{"ad_type", std::string(ToString(adType))}, {"ad_location", placement}});
  }
  ::Engine::Milestones::Write(Milestone, "ad failure reported: " + std::string(ToString(adType)));
}

}  // namespace Vantorq::HyperCasual
