// The impression tracker: revenue thresholds, record enrichment and the upload routine.
#include "kit/ads/AdImpressionTracker.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "engine/async/RoutineScheduler.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "engine/store/PrefsStore.h"
#include "kit/ads/RevenueFloors.h"
#include "kit/core/logger/Log.h"
#include "net/HttpClient.h"

namespace Vantorq::HyperCasual {
namespace {

// Adds ad revenue to a stored lifetime total, reports each revenue floor the total passes, and
// uploads impression records one at a time. Initialize has to come first, because it restores the
// total and the queue that TrackImpression later writes back. TrackImpression updates the total,
// stamps the record, stores the queue and starts the upload routine if none is running. The
// routine posts the front record until the server answers 200, then removes it and goes on.
// Tracking, the enable callbacks and the routine share the queue and the impressionSending flag.
constexpr std::string_view Milestone = "impression";
// A server that accepts the connection and never answers must not hold the queue for ever.
constexpr std::chrono::seconds StallTimeout{60};
constexpr std::chrono::seconds ConnectTimeout{30};
constexpr std::int64_t MaxAnswerBytes = 1 << 20;

std::string Waiting(std::size_t count) { return std::to_string(count) + " waiting"; }

std::string FailureText(const ::Engine::Net::HttpResponse& response) {
  // A transfer without an error gets here because of its status code, so that code is the reason
  // given.
  if (response.error == ::Engine::Net::TransferError::None) return "status " + std::to_string(response.statusCode);
  switch (response.error) {
    case ::Engine::Net::TransferError::TimedOut: return "timed out";
    case ::Engine::Net::TransferError::ConnectFailed: return "server unreachable";
    case ::Engine::Net::TransferError::TooLarge: return "answer too large";
    default: return "transfer failed";
  }
}

std::string UnixSecondsNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace

AdImpressionTracker::AdImpressionTracker(ImpressionTrackerServices services)
    : services_(std::move(services)), client_(std::make_unique<::Engine::Net::HttpClient>()) {}

// The engine stops this component's routines before it is destroyed, so no routine outlives the client.
AdImpressionTracker::~AdImpressionTracker() = default;

// The services pass through AddComponent to the constructor. A null parent is allowed and leaves
// the new object unparented.
AdImpressionTracker* AdImpressionTracker::Create(::Engine::Transform* parent, ImpressionTrackerServices services) {
  auto* object = ::Engine::GameObject::Create("AdImpressionTracker");
  if (parent) object->transform()->SetParent(parent, false);
  return object->AddComponent<AdImpressionTracker>(std::move(services));
}

// The engine stops the routines of a disabled component: the queue is sent again once it is back.
void AdImpressionTracker::OnEnable() { if (initialized_) StartSending(); }
// A routine stopped midway never reaches its own last line, so the flag is cleared here. Left set,
// it would make StartSending return at once after the component is enabled again.
void AdImpressionTracker::OnDisable() { impressionSending = false; }

void AdImpressionTracker::Initialize() {
  const auto stored = RevenueFloors::ParseInvariant(::Engine::PlayerPrefs::GetString(LifetimeRevenueKey));
  // Missing or unreadable text counts as a total of 0.
  lifetimeRevenue = stored.value_or(0.0);
  // The three floor indexes are worked out from the restored total, so it must be parsed before
  // them.
  actualFbFloor = RevenueFloors::InitialIndex(fbImpressionFloors, lifetimeRevenue);
  actualFloor = RevenueFloors::InitialIndex(revenueFloors, lifetimeRevenue);
  actualAppsFlyerFloor = RevenueFloors::InitialIndex(revenueAppsFlyerFloors, lifetimeRevenue);
  impressionList = ImpressionQueue::Load();
  // Set only after the queue is loaded, since OnEnable uses it to decide whether there is anything
  // to send.
  initialized_ = true;
  ::Engine::Milestones::Write(Milestone, "tracker ready: lifetime revenue " + RevenueFloors::FormatInvariant(lifetimeRevenue) + " USD, " +
                                             Waiting(impressionList.size()));
  StartSending();
}

void AdImpressionTracker::TrackImpression(std::optional<ImpressionRecord> record, std::string_view adMediation,
                                          std::optional<double> revenue) {
  // Writing a named field into a JSON array or text would throw, so anything but an object is
  // dropped. Its revenue is then not counted either.
  if (!record || !record->is_object()) return;
  // Must precede the social report, which compares its floors with the new total.
  IncreaseLifetimeRevenue(revenue);
  TrackImpressionInFacebook();

  (*record)["ad_mediation"] = std::string(adMediation);
  (*record)["app_id"] = services_.appId ? services_.appId() : std::string();
  (*record)["appsflyer_id"] = services_.attributionDeviceId ? services_.attributionDeviceId() : std::string();
  (*record)["server_version"] = std::string(ServerVersion);
  (*record)["event_timestamp"] = UnixSecondsNow();

  // An upload of the front record may be waiting for its answer now. Adding at the back keeps that
  // record first, which the routine relies on when it erases the front afterwards.
  impressionList.push_back(std::move(*record));
  // Stored before sending starts, so a record whose upload is cut short by the app's end is loaded
  // again by Initialize.
  ImpressionQueue::Store(impressionList);
  ::Engine::PlayerPrefs::Save();
  const std::string amount = revenue && std::isfinite(*revenue) ? RevenueFloors::FormatInvariant(*revenue) + " USD" : "no revenue";
  ::Engine::Milestones::Write(Milestone, "tracked " + std::string(adMediation) + " " + amount + ", " + Waiting(impressionList.size()));
  StartSending();
}

void AdImpressionTracker::IncreaseLifetimeRevenue(std::optional<double> revenue) {
  // A non-finite revenue would poison the stored total for good.
  if (revenue && std::isfinite(*revenue)) lifetimeRevenue += *revenue;

  // One large revenue can pass several floors at once. Each is reported in turn, and actualFloor
  // ends on the last.
  for (const int index : RevenueFloors::Advance(revenueFloors, actualFloor, lifetimeRevenue, RevenueFloors::Pass::Above)) {
    actualFloor = index;
    const auto name = RevenueFloors::AnalyticsEventName(revenueFloors[static_cast<std::size_t>(index)]);
    if (services_.logAnalyticsEventOnce) services_.logAnalyticsEventOnce(name);
    ::Engine::Milestones::Write(Milestone, "lifetime revenue passed " + name);
  }
  const auto passed = RevenueFloors::Advance(revenueAppsFlyerFloors, actualAppsFlyerFloor, lifetimeRevenue, RevenueFloors::Pass::Above);
  if (!passed.empty()) {
    // The remote configuration is read only when a floor was passed, and once for the whole batch.
    const bool report = RemoteSwitch("AF_TRACKING_IMPRESSION");
    for (const int index : passed) {
      // The index moves on even when the switch is off, so floors passed in that time are not sent
      // after it is turned on.
      actualAppsFlyerFloor = index;
      if (report && services_.sendAttributionEvent) {
        services_.sendAttributionEvent(RevenueFloors::AnalyticsEventName(revenueAppsFlyerFloors[static_cast<std::size_t>(index)]));
      }
    }
  }
  ::Engine::PlayerPrefs::SetString(LifetimeRevenueKey, RevenueFloors::FormatInvariant(lifetimeRevenue));
}

void AdImpressionTracker::TrackImpressionInFacebook() {
  const auto remote = services_.loadedRemoteConfig ? services_.loadedRemoteConfig() : std::nullopt;
  // Returning before Advance leaves actualFbFloor where it was, so floors passed before the
  // configuration is loaded are reported by a later impression.
  if (!remote) return;
  const auto fbSwitch = remote->find("FB_TRACKING_IMPRESSION");
  // The switch governs only the purchase below; the plain event is sent for each passed floor
  // whatever its value.
  const bool purchases = fbSwitch != remote->end() && RevenueFloors::IsSwitchOn(fbSwitch->second);
  for (const int index : RevenueFloors::Advance(fbImpressionFloors, actualFbFloor, lifetimeRevenue, RevenueFloors::Pass::AtOrAbove)) {
    actualFbFloor = index;
    if (services_.socialLogEvent) services_.socialLogEvent(RevenueFloors::SocialEventName(fbImpressionFloors[static_cast<std::size_t>(index)]));
    const bool initialized = services_.socialIsSdkInitialized && services_.socialIsSdkInitialized();
    // All four conditions must hold: an index below the limit, the switch on, the social kit
    // initialised and a purchase callback present. The amount is a fixed 0.1 USD, not the revenue
    // of the impression.
    if (actualFbFloor < MaxFbEventFloor && purchases && initialized && services_.socialLogPurchase) {
      services_.socialLogPurchase(0.1, "USD");
      Tamrel::Log::Info("AdImpressionTracker :: SentImpressionToFacebook :: Log :: Purchase 0.1$");
    }
  }
}

// An absent callback, a configuration not yet loaded and an unknown name all count as switched
// off.
bool AdImpressionTracker::RemoteSwitch(std::string_view name) const {
  const auto remote = services_.loadedRemoteConfig ? services_.loadedRemoteConfig() : std::nullopt;
  if (!remote) return false;
  const auto found = remote->find(std::string(name));
  return found != remote->end() && RevenueFloors::IsSwitchOn(found->second);
}

void AdImpressionTracker::StartSending() {
  // Lets callers ask at any time: a second routine would post the same front record again, and an
  // empty queue needs none.
  if (impressionSending || impressionList.empty()) return;
  if (!isActiveAndEnabled()) return;  // a routine can't run on an inactive object; the next impression tries again
  StartCoroutine(SendingImpressionData()).SetName("AdImpressionTracker.SendingImpressionData");
}

std::string AdImpressionTracker::EndpointFor(const ImpressionRecord& record) const {
  const auto mediation = record.find("ad_mediation");
  // The type is checked before get, which throws on a value that is not text. A missing field, a
  // value of another type or any other name leads to the longer path.
  const bool moPub = mediation != record.end() && mediation->is_string() && mediation->get<std::string>() == "MoPub";
  return services_.impressionServerUrl + (moPub ? "/send-data/" : "/send-data/ironsource/") + std::string(ServerVersion);
}

::Engine::Routine AdImpressionTracker::SendingImpressionData() {
  impressionSending = true;
  while (!impressionList.empty()) {
    // Renewed on each attempt, because a retry comes back to the top of the loop; event_timestamp
    // keeps the time of tracking.
    impressionList.front()["request_timestamp"] = UnixSecondsNow();
    if (failCount == 0) {
      ::Engine::Milestones::Write(Milestone, "uploading, " + Waiting(impressionList.size()));
    } else {
      const auto failures = static_cast<long>(failCount);
      ::Engine::Milestones::Write(Milestone, "retried after " + std::to_string(failures) + (failures == 1 ? " failure, " : " failures, ") +
                                                 Waiting(impressionList.size()));
    }
    ::Engine::Net::HttpRequest request;
    request.method = ::Engine::Net::HttpMethod::Post;
    request.url = EndpointFor(impressionList.front());
    request.body = ImpressionQueue::Serialize(impressionList.front());
    request.headers = {{"Content-Type", "application/json"}};
    request.connectTimeout = ConnectTimeout;
    request.stallTimeout = StallTimeout;
    request.maxBodyBytes = MaxAnswerBytes;
    const auto transfer = client_->Send(std::move(request));
    auto completion = transfer->Completion();
    // The routine gives up control here, so TrackImpression can add records before the answer
    // arrives. No reference into the queue is held across the wait; the front is looked up anew
    // afterwards.
    const ::Engine::Net::HttpResponse response = co_await std::move(completion);

    if (response.error != ::Engine::Net::TransferError::None || response.statusCode != 200) {
      failCount += 1;
      // The wait grows with the cube of the failures in a row: 1, 8, 27, then 64 seconds. A 200
      // answer sets the count back to 0.
      const float wait = failCount * failCount * failCount;
      ::Engine::Milestones::Write(Milestone, "upload failed (" + FailureText(response) + "), next try in " +
                                                 RevenueFloors::FormatInvariant(wait) + " s");
      co_await ::Engine::WaitForSeconds(wait);
      // The record stays at the front, so the queue keeps its order and later records wait behind
      // it.
      continue;
    }
    // From here the record counts as delivered, whatever the body says. A refusal or an unreadable
    // answer changes only the log and the outcome text, and the record is still removed below.
    failCount = 0;
    std::string outcome = "uploaded, ";
    try {
      const auto answer = nlohmann::json::parse(response.body);
      // Thrown to reach the handler below, which also takes the parser's own errors, so every
      // malformed answer ends the same way and the routine goes on.
      if (!answer.is_object()) throw std::invalid_argument("the answer is not a JSON object");
      const auto status = answer.find("status");
      if (status == answer.end() || !status->is_string()) throw std::invalid_argument("the answer has no \"status\" text");
      if (status->get<std::string>() != "ok") {
        const auto message = answer.find("message");
        // An absent message, or one that is not text, is logged as empty instead of throwing.
        const std::string text = message != answer.end() && message->is_string() ? message->get<std::string>() : std::string();
        ::Engine::Debug::LogError("AdImpressionTracker :: SendingImpressionData :: Server Error :: " + text);
        outcome = "uploaded, refused by the server, ";
      } else {
        ::Engine::Debug::Log("AdImpressionTracker :: SendingImpressionData :: OK");
      }
    } catch (const std::exception& error) {
      ::Engine::Debug::LogError(std::string("AdImpressionTracker :: SendingImpressionData :: Can't Deserialize server response :: ") +
                                error.what());
      outcome = "uploaded, answer unreadable, ";
    }
    // Saved at once: a record that the server has and the store still holds would be sent
    // again after the app is killed, so only the record in flight may ever go out twice.
    impressionList.erase(impressionList.begin());
    ImpressionQueue::Store(impressionList);
    ::Engine::PlayerPrefs::Save();
    ::Engine::Milestones::Write(Milestone, outcome + Waiting(impressionList.size()));
  }
  // The queue is empty now; clearing the flag lets the next tracked impression start a new
  // routine.
  impressionSending = false;
}

}  // namespace Vantorq::HyperCasual
