// The waterfall source against the server emulator: the request it sends, the answer turned
// into waterfalls, the wait for the advertising-identifier consent, and every failure of the
// exchange ending in its message with the service still usable.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "CrossPromoTestSupport.h"
#include "LoopbackServer.h"
#include "kit/crosspromo/AdUnitControllerBase.h"
#include "kit/crosspromo/Interstitial.h"
#include "kit/crosspromo/quib/QuibConfigNode.h"
#include "kit/crosspromo/quib/QuibWaterfallSource.h"
#include "kit/privacy/IAdvertisingIdService.h"
#include "kit/privacy/IConsentService.h"

namespace CrossPromoTest {
namespace {

using Tamrel::CrossPromo::AdUnit;
using Tamrel::CrossPromo::CrossPromoService;
using Tamrel::CrossPromo::Quib::QuibWaterfallSource;
using Tamrel::Privacy::ConsentStatus;
using Tamrel::Privacy::ConsentType;

// The tests share one path: StartCore brings up the service, ReleaseConsent lets its source send
// the query, and Finish pumps frames until the exchange is over. After that they read the request
// from the emulator through Queries, and the outcome from the log and the ad unit controllers.
class QuibWaterfallSourceTest : public CrossPromoFixture {
 protected:
  // The cast is to a reference, so a service with another kind of source throws std::bad_cast
  // instead of giving null.
  QuibWaterfallSource& Source(CrossPromoService& service) { return dynamic_cast<QuibWaterfallSource&>(*service.WaterfallsSource()); }

  // The advertising identifier consent becomes known when the identifier is first fetched.
  void ReleaseConsent() {
    auto fetch = Core::GetService<Tamrel::AdvertisingId::IAdvertisingIdService>()->GetAdvertisingIdInfoAsync();
    const auto fetched = [&fetch] { return fetch.IsCompleted(); };
    ASSERT_TRUE(RunUntil(fetched));
  }
  // This just waits; the source sends its query by itself. A query that failed for good counts as
  // finished too, so true does not mean that there are ads.
  bool Finish(CrossPromoService& service) {
    const auto finished = [&] { return Source(service).IsQueryFinished(); };
    return RunUntil(finished);
  }
  nlohmann::json Queries() { return Inspect("queue"); }
  int Count(Engine::LogType type, std::string_view text) {
    int n = 0;
    // Adds 1 for each message that contains the text, however often it occurs within that message.
    for (const auto& message : logs->Messages(type)) n += message.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(QuibWaterfallSourceTest, AsksOnceAndHandsEachUnitItsWaterfall) {
  auto* service = StartCore();
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(service->IsInitialized());
  // The source holds its query back until the identifier's consent is known, so this comes before
  // waiting for the answer.
  ReleaseConsent();
  ASSERT_TRUE(Finish(*service));

  const auto queries = Queries();
  // ASSERT, because the next line indexes the first query. Exactly one also shows that the four
  // units share a single request.
  ASSERT_EQ(queries.size(), 1u);
  const auto body = queries[0]["body"];
  EXPECT_EQ(body["idfa"], Android::DeviceProfile::Current()->advertisingId.id);
  EXPECT_TRUE(body["idfv"].is_null());
  EXPECT_EQ(body["app_id"], "com.vantorq.copter");
  EXPECT_EQ(body["device_region"], "US");
  EXPECT_EQ(body["device_language"], "en");
  // JSON arrays compare in order, so the units must be listed in this sequence. The embedded
  // square is asked for as "video".
  EXPECT_EQ(body["ad_units"], nlohmann::json({"banner", "video", "interstitial", "rewarded"}));

  for (const auto unit : {AdUnit::Banner, AdUnit::EmbeddedSquare, AdUnit::Interstitial, AdUnit::Rewarded}) {
    EXPECT_TRUE(service->GetAdUnitController(unit)->IsAvailable()) << ToString(unit);
  }
  const auto written = Written();
  EXPECT_EQ(written.front(), "queue requested");
  EXPECT_TRUE(std::find(written.begin(), written.end(), "Interstitial ads: 3") != written.end()) << ::testing::PrintToString(written);
  EXPECT_TRUE(logs->Contains("[CP] Received waterfalls for Banner. Entries: "));

  // Each unit's entries: banners on the banner page with the standard creative, squares without
  // a host page, interstitials on their own page with the video.
  const auto queue = [service](AdUnit unit) {
    // The service hands out controllers by their interface; the cast to the base class is needed
    // to reach the queue of the "default" placement.
    return dynamic_cast<Tamrel::CrossPromo::AdUnitControllerBase&>(*service->GetAdUnitController(unit)).QueueFor("default")->Ads();
  };
  const auto banner = queue(AdUnit::Banner).front();
  // The host page is the bannerHtmlContainer that the fixture's SetUp put into the configuration.
  EXPECT_EQ(banner->remoteHostAssetUrl, Url("/content/banner.html"));
  EXPECT_EQ(banner->remoteContentAssetUrl, banner->creationId);
  EXPECT_NE(banner->remoteContentAssetUrl.find("/banner."), std::string::npos) << banner->remoteContentAssetUrl;
  EXPECT_EQ(banner->remoteContentAssetUrl.find("ipad"), std::string::npos);
  const auto square = queue(AdUnit::EmbeddedSquare).front();
  EXPECT_TRUE(square->remoteHostAssetUrl.empty());
  EXPECT_NE(square->remoteContentAssetUrl.find("promo.mp4"), std::string::npos);
  const auto interstitial = queue(AdUnit::Interstitial).front();
  EXPECT_NE(interstitial->remoteHostAssetUrl.find("interstitial.html"), std::string::npos);
  EXPECT_EQ(interstitial->remoteContentAssetUrl, interstitial->creationId);
  EXPECT_FALSE(interstitial->clickUrl.empty());
  EXPECT_FALSE(interstitial->name.empty());

  // The installed app's interstitial is skipped; the other one is served once its files arrived.
  std::shared_ptr<Tamrel::CrossPromo::Interstitial> ad;
  // RunUntil calls its predicate again after it first holds, so GetAd runs more than once and `ad`
  // keeps the last result. The predicate therefore has to stay true once it is.
  const auto served = [&] { return (ad = service->GetAd<Tamrel::CrossPromo::Interstitial>()) != nullptr; };
  ASSERT_TRUE(RunUntil(served));
  EXPECT_EQ(ad->CurrentlyDisplayedAdInfo().promotedAppId, "com.vantorq.tinyfarm");
  EXPECT_EQ(ad->CurrentlyDisplayedAdInfo().placementIdentifier, "default");
  // The local asset URLs are plain file paths, so they can be checked on disk directly.
  EXPECT_TRUE(std::filesystem::is_regular_file(ad->LocalHostAssetUrl()));
  EXPECT_TRUE(std::filesystem::is_regular_file(ad->LocalContentAssetUrl()));
}

// A stopped service's source still receives the answer in flight, and finds no controller.
TEST_F(QuibWaterfallSourceTest, AnAnswerAfterDeinitializationFindsNoController) {
  // Set before the core starts, so that it already applies to the first query. The 300 ms leave
  // time to stop the service while the answer is on its way.
  Fault(R"({"route": "/api/queue", "delayMs": 300})");
  auto* service = StartCore();
  ASSERT_NE(service, nullptr);
  const auto asked = [this] { return logs->Contains("Querying "); };
  // The log line marks the query as started. Deinitializing any earlier would leave no answer in
  // flight to test.
  ASSERT_TRUE(RunUntil(asked));
  service->Deinitialize();
  EXPECT_FALSE(service->IsInitialized());
  // The service object still exists after Deinitialize and still returns its source, so the end of
  // the exchange can be observed.
  ASSERT_TRUE(Finish(*service));
  EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "[quib] Could not communicate with Ad Controller to set waterfalls data"));
  EXPECT_FALSE(service->GetAdUnitController(AdUnit::Interstitial)->IsAvailable());
}

TEST(QuibConfigNode, UpgradesOnlyThePlainHttpDefault) {
  struct Case {
    std::string given;
    std::string after;
    bool changed;
  };
  const std::string secure(Tamrel::CrossPromo::Quib::QuibConfigNode::DefaultServiceUrl);
  // The last case is plain HTTP as well and stays as it is: the upgrade matches one former
  // address, not the scheme. UpgradeVersion returns whether it changed anything.
  for (const auto& c : {Case{std::string(Tamrel::CrossPromo::Quib::QuibConfigNode::FormerServiceUrl), secure, true},
                        Case{secure, secure, false}, Case{"http://127.0.0.1:8080/", "http://127.0.0.1:8080/", false}}) {
    Tamrel::CrossPromo::Quib::QuibConfigNode node;
    node.serviceUrl = c.given;
    EXPECT_EQ(node.UpgradeVersion(), c.changed) << c.given;
    EXPECT_EQ(node.serviceUrl, c.after);
  }
}

TEST(QuibConfigNode, RequestsGoToThePathAtTheRootOfTheHost) {
  using Tamrel::CrossPromo::Quib::WithPath;
  EXPECT_EQ(WithPath("https://cp.example.com/", "api/queue"), "https://cp.example.com/api/queue");
  // The configured path is replaced, not extended: "/deep/path" disappears.
  EXPECT_EQ(WithPath("https://cp.example.com/deep/path", "api/queue"), "https://cp.example.com/api/queue");
  // "/x" gives way to the new path, "?key=1" is kept and "#frag" is dropped. The port stays with
  // the host.
  EXPECT_EQ(WithPath("http://127.0.0.1:8080/x?key=1#frag", "api/event"), "http://127.0.0.1:8080/api/event?key=1");
  EXPECT_EQ(WithPath("http://127.0.0.1:8080", "api/queue"), "http://127.0.0.1:8080/api/queue");
}

// The same over the kit's assets service: the creatives land in its cache of temporary resources.
class KitAssetsTest : public QuibWaterfallSourceTest {
 protected:
  // Read by the fixture's SetUp, which then registers the kit's assets classes and names its
  // service in the configuration in place of the loopback one.
  bool UseKitAssetsService() const override { return true; }
};

TEST_F(KitAssetsTest, ServesAdsWhoseFilesTheAssetsServiceFetched) {
  auto* service = StartCore();
  ASSERT_NE(service, nullptr);
  // A finished query means that the waterfall is known, not that its files are here, hence the
  // second wait below.
  ASSERT_TRUE(Finish(*service));
  std::shared_ptr<Tamrel::CrossPromo::Interstitial> ad;
  const auto served = [&] { return (ad = service->GetAd<Tamrel::CrossPromo::Interstitial>()) != nullptr; };
  ASSERT_TRUE(RunUntil(served));
  EXPECT_EQ(ad->CurrentlyDisplayedAdInfo().promotedAppId, "com.vantorq.tinyfarm");
  EXPECT_TRUE(std::filesystem::is_regular_file(ad->LocalContentAssetUrl())) << ad->LocalContentAssetUrl();
  EXPECT_TRUE(std::filesystem::is_regular_file(ad->LocalHostAssetUrl())) << ad->LocalHostAssetUrl();
}

// No query goes out before the identifier's consent is known; the identifier sent follows it.
struct ConsentCase {
  // What the device will answer; true makes the identifier's consent Denied.
  bool limitAdTracking;
  // False expects DefaultIdfa in the query: a denial changes the identifier but does not stop the
  // query.
  bool sendsDeviceId;
};
class QuibConsentTest : public QuibWaterfallSourceTest, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(QuibConsentTest, WaitsForTheAdvertisingIdentifierConsent) {
  const auto c = GetParam();
  // The profile and the held Java class must both be in place before StartCore, or a fetch during
  // startup could be answered at once and settle the consent too early.
  SetDevice([&](Android::DeviceProfile& device) { device.advertisingId.limitAdTracking = c.limitAdTracking; });
  HoldAdvertisingId();
  auto* service = StartCore();
  ASSERT_NE(service, nullptr);

  // Another consent's change does not release the query.
  Core::GetService<Tamrel::Privacy::IConsentService>()->SetConsentStatus(ConsentType::Analytics, ConsentStatus::Granted);
  // 300 frames of 1/60 second are 5 seconds of engine time, in which a query released by mistake
  // would have a chance to show.
  for (int i = 0; i < 300; ++i) Frame();
  EXPECT_TRUE(Queries().empty());
  EXPECT_FALSE(Source(*service).IsQueryFinished());

  // Answers on every call, since a fetch may arrive after an earlier answer. With no listener
  // held, the call posts nothing.
  const auto answered = [&] {
    AnswerAdvertisingId();
    return Source(*service).IsQueryFinished();
  };
  ASSERT_TRUE(RunUntil(answered));
  const auto queries = Queries();
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0]["body"]["idfa"],
            c.sendsDeviceId ? Android::DeviceProfile::Current()->advertisingId.id : std::string(QuibWaterfallSource::DefaultIdfa));
}

// The suffix names the resulting consent, so limitAdTracking true reads "Denied".
INSTANTIATE_TEST_SUITE_P(Consent, QuibConsentTest, ::testing::Values(ConsentCase{false, true}, ConsentCase{true, false}),
                         [](const auto& info) { return std::string(info.param.limitAdTracking ? "Denied" : "Granted"); });

TEST_F(QuibWaterfallSourceTest, OnlyEnabledUnitsAreAskedForAndHandedOver) {
  // Merged into the configuration from SetUp before the core starts. The service URL set there
  // stays in force, and interstitials keep their default, which is on.
  Update(R"({"CrossPromo.Quib": {"queryForBanners": false, "queryForEmbeddedSquare": false, "queryForRewarded": false}})");
  auto* service = StartCore();
  ASSERT_NE(service, nullptr);
  ReleaseConsent();
  ASSERT_TRUE(Finish(*service));
  const auto body = Queries()[0]["body"];
  EXPECT_EQ(body["ad_units"], nlohmann::json({"interstitial"}));
  EXPECT_TRUE(service->GetAdUnitController(AdUnit::Interstitial)->IsAvailable());
  EXPECT_FALSE(service->GetAdUnitController(AdUnit::Banner)->IsAvailable());
  EXPECT_FALSE(service->GetAdUnitController(AdUnit::Rewarded)->IsAvailable());
  // A unit that was not asked for must not be reported as having an empty queue.
  EXPECT_FALSE(logs->Contains("queue is empty"));
}

// Server faults: each ends in its message after the stated number of attempts, and the service
// stays usable (it simply has no ads).
struct FaultCase {
  const char* name;
  // Posted as is to the emulator's "/faults" route.
  const char* fault;
  int attempts;  // requests that reached the server
  // Each text may be just a part of the logged message, but the log type must match as well.
  std::vector<std::pair<Engine::LogType, std::string>> messages;
  bool available;  // whether the interstitial controller got a waterfall
};

class QuibFaultTest : public QuibWaterfallSourceTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(QuibFaultTest, EndsInItsMessage) {
  const auto& c = GetParam();
  // The fault is set before the core starts, so the very first attempt meets it.
  Fault(c.fault);
  auto* service = StartCore();
  ASSERT_NE(service, nullptr);
  ReleaseConsent();
  // Starting point for the retry waits. Three attempts need at least 3.0 * 2 = 6 seconds, which is
  // 360 frames of 1/60 second and well within RunUntil's bound of 5000; a single attempt needs 0.
  const double released = runtime_->RealtimeNow();
  ASSERT_TRUE(Finish(*service));
  // Three seconds of (manual) real time pass between attempts.
  EXPECT_GE(runtime_->RealtimeNow() - released, 3.0 * (c.attempts - 1));
  for (const auto& [type, text] : c.messages) EXPECT_TRUE(logs->Contains(type, text)) << text;
  // The source logs this once per attempt, so the count catches both a missing retry and one too
  // many.
  EXPECT_EQ(Count(Engine::LogType::Log, "Querying "), c.attempts);
  EXPECT_EQ(service->GetAdUnitController(AdUnit::Interstitial)->IsAvailable(), c.available);
  // An available controller may still wait for the ad's files, so the ad is polled for. Without a
  // waterfall GetAd returns null right away.
  if (c.available) {
    const auto served = [service] { return service->GetAd(AdUnit::Interstitial) != nullptr; };
    EXPECT_TRUE(RunUntil(served));
  } else {
    EXPECT_EQ(service->GetAd(AdUnit::Interstitial), nullptr);
  }
  EXPECT_TRUE(service->IsInitialized());
}

// A fault without "times" hits every attempt, so 503 and the dropped connection use up all three;
// a dropped connection is logged with code 0. With "times" 1 the second attempt gets a normal
// answer and the unit becomes available. Statuses 400 and 204 end the exchange after one request.
INSTANTIATE_TEST_SUITE_P(
    Faults, QuibFaultTest,
    ::testing::Values(
        FaultCase{"ThreeServerErrors", R"({"route": "/api/queue", "status": 503})", 3,
                  {{Engine::LogType::Warning, "Could not fetch data from server on attempt 1 of 3. Http return code: ServiceUnavailable. Waiting 3 seconds to retry."},
                   {Engine::LogType::Warning, "on attempt 3 of 3. Http return code: ServiceUnavailable"},
                   {Engine::LogType::Error, "[quib] Could not fetch queue data after 3 failed attempts."}},
                  false},
        FaultCase{"ServerErrorThenAnswer", R"({"route": "/api/queue", "status": 500, "times": 1})", 2,
                  {{Engine::LogType::Warning, "on attempt 1 of 3. Http return code: InternalServerError"}}, true},
        FaultCase{"DroppedConnections", R"({"route": "/api/queue", "dropAfterBytes": 10})", 3,
                  {{Engine::LogType::Warning, "on attempt 2 of 3. Http return code: 0. Waiting 3 seconds"},
                   {Engine::LogType::Error, "after 3 failed attempts"}},
                  false},
        FaultCase{"BadRequest", R"({"route": "/api/queue", "status": 400})", 1,
                  {{Engine::LogType::Error, "[quib] Bad Request. No retry attempts will be made.\nRequest sent:{\"idfa\":"}}, false},
        FaultCase{"NoContent", R"({"route": "/api/queue", "status": 204})", 1,
                  {{Engine::LogType::Log, "[quib] queue request was successful, but no content is available for this app."}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers of a server of our own: each is handled as its message says, without a retry.
struct AnswerCase {
  const char* name;
  // Sent with status 200 and a JSON content type, whatever it holds, so the outcome depends on the
  // body alone.
  std::string body;
  std::pair<Engine::LogType, std::string> message;
  bool available;
};

// Replaces the emulator with a server whose answer is the case's body. The base SetUp runs first,
// because the new service URL has to override the one it configured.
class QuibAnswerTest : public QuibWaterfallSourceTest, public ::testing::WithParamInterface<AnswerCase> {
 protected:
  void SetUp() override {
    QuibWaterfallSourceTest::SetUp();
    // The handler runs on a thread of the server, not on the test's, which is why requests_ is
    // atomic.
    server_.server().Post("/api/queue", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      response.set_content(GetParam().body, "application/json");
    });
    server_.Start();
    // Written after Start so that the port is known. The extra path and query also check that the
    // request still goes to "/api/queue" at the root of the host; otherwise the handler would
    // never be reached.
    Update(R"({"CrossPromo.Quib": {"serviceUrl": "http://127.0.0.1:)" + std::to_string(server_.port()) + R"(/some/path?x=1"}})");
  }
  NetTest::LoopbackServer server_;
  std::atomic<int> requests_{0};
};

// A fragment without outer braces, so that each case can put its own "app" member in front and
// close the object. The null impression_url is accepted as an ad without one.
const std::string kOneInterstitial =
    R"("ad_units": {"interstitial": [{"app_id": "com.other.game", "app_name": "Other", "click_url": "http://127.0.0.1:1/c",
        "impression_url": null, "app_type": "game", "assets": {"html": "http://127.0.0.1:1/a.html", "video": "http://127.0.0.1:1/a.mp4"}}]})";

TEST_P(QuibAnswerTest, IsHandledWithoutRetry) {
  const auto& c = GetParam();
  auto* service = StartCore();
  ASSERT_NE(service, nullptr);
  ReleaseConsent();
  ASSERT_TRUE(Finish(*service));
  // Even an answer that cannot be read is final; retries are for failed requests, not for bad
  // content.
  EXPECT_EQ(requests_.load(), 1);
  EXPECT_TRUE(logs->Contains(c.message.first, c.message.second)) << c.message.second;
  EXPECT_EQ(service->GetAdUnitController(AdUnit::Interstitial)->IsAvailable(), c.available);
  // Null also for the case whose controller is available: a waterfall alone is not enough, as an
  // ad is served once its files have been downloaded.
  EXPECT_EQ(service->GetAd(AdUnit::Interstitial), nullptr);
}

// A different app id just earns a warning and its waterfall is used. "Huge" is well-formed JSON
// padded with 5 << 20 = 5242880 characters, so its size alone is what rejects it. A body of "null"
// and an empty list of ads are warnings, while an empty body, cut-off JSON, a missing "ad_units"
// and a number as app_id are errors.
INSTANTIATE_TEST_SUITE_P(
    Answers, QuibAnswerTest,
    ::testing::Values(
        AnswerCase{"OtherAppId", R"({"app": "com.other.app", )" + kOneInterstitial + "}",
                   {Engine::LogType::Warning, "[quib] Queue response has a different app id than queried!. Queried: `com.vantorq.copter` Got: `com.other.app`"},
                   true},
        AnswerCase{"NoAdUnits", R"({"app": "com.vantorq.copter"})",
                   {Engine::LogType::Error, "[quib] Exception during communication with server.\n"}, false},
        AnswerCase{"Malformed", R"({"app": "com.vantorq.copter", "ad_units": {"interstitial": [)",
                   {Engine::LogType::Error, "[quib] Exception during communication with server.\n"}, false},
        AnswerCase{"WrongKinds", R"({"app": "com.vantorq.copter", "ad_units": {"interstitial": [{"app_id": 7}]}})",
                   {Engine::LogType::Error, "[quib] Exception during communication with server.\n"}, false},
        AnswerCase{"Huge", R"({"app": "com.vantorq.copter", "pad": ")" + std::string(5u << 20, 'x') + R"(", )" + kOneInterstitial + "}",
                   {Engine::LogType::Error, "[quib] Exception during communication with server.\nThe queue response is larger than"}, false},
        AnswerCase{"EmptyBody", "", {Engine::LogType::Error, "[quib] Exception during communication with server.\n"}, false},
        AnswerCase{"NullBody", "null", {Engine::LogType::Warning, "[quib] Queue response was successful, but the response body is null!"}, false},
        AnswerCase{"EmptyUnits", R"({"app": "com.vantorq.copter", "ad_units": {"interstitial": []}})",
                   {Engine::LogType::Warning, "[quib] Response for interstitials was successful, but the queue is empty!"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace CrossPromoTest
