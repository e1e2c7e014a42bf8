// The server connector's impression target against the server emulator's "api/event": which
// ads it reports, the identifier each consent state lets it send, the event body, and a failed
// report that is logged once and still counts as handled.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "CrossPromoTestSupport.h"
#include "kit/core/Exceptions.h"
#include "kit/crosspromo/quib/ImpressionEventTarget.h"
#include "kit/crosspromo/quib/SignatureRecords.h"
#include "kit/privacy/IAdvertisingIdService.h"
#include "kit/privacy/IConsentService.h"

namespace CrossPromoTest {
namespace {

using Tamrel::CrossPromo::AdUnit;
using Tamrel::CrossPromo::DisplayedAdInfo;
using Tamrel::CrossPromo::Quib::QuibImpressionTarget;
using Tamrel::Privacy::ConsentStatus;
using Tamrel::Privacy::ConsentType;

// Each test gets a started core whose identifier consent is already settled, and drives its own
// target_ directly. The test bodies call target_.Initialize() themselves, so a test can set
// consent first. Execute then pumps frames until a report is done, and Events reads back what
// reached the server.
class ImpressionEventTest : public CrossPromoFixture {
 protected:
  void SetUp() override {
    CrossPromoFixture::SetUp();
    ASSERT_NE(StartCore(), nullptr);
    consent_ = Core::GetService<Tamrel::Privacy::IConsentService>();
    ASSERT_NE(consent_, nullptr);
    // Last step on purpose: a fatal failure inside Refetch is still recorded during SetUp, and
    // gtest then skips the test body.
    Refetch();
  }
  // Asks the advertising identifier service again; its answer sets the identifier's consent.
  void Refetch() {
    auto fetch = Core::GetService<Tamrel::AdvertisingId::IAdvertisingIdService>()->GetAdvertisingIdInfoAsync();
    const auto done = [&fetch] { return fetch.IsCompleted(); };
    // A failed ASSERT leaves Refetch alone, not its caller, so a test that depends on the new
    // consent has to check it again.
    ASSERT_TRUE(RunUntil(done));
  }
  void TearDown() override {
    // A fetch still waiting for the Java side when the core stops would never end.
    const auto settled = [this] { return !target_.IsFetchingIdentifier(); };
    // EXPECT rather than ASSERT, so that the steps below still run when the fetch does not settle.
    EXPECT_TRUE(RunUntil(settled));
    // The target is a member and outlives the core, which the base TearDown shuts down, so it is
    // deinitialized first.
    target_.Deinitialize();
    CrossPromoFixture::TearDown();
  }
  // The ad has no impression URL, which is what makes the target report it. It names no placement
  // either; the placement sent depends on the ad unit passed to Execute.
  static DisplayedAdInfo Ad() {
    DisplayedAdInfo ad;
    ad.promotedAppId = "com.vantorq.stackrush";
    ad.promotedAppName = "Stack Rush";
    ad.promotedMediaType = "game";
    ad.clickTrackingUrl = "http://127.0.0.1/click/com.vantorq.stackrush.video";
    ad.creationId = "http://127.0.0.1/content/stackrush/promo.mp4";
    return ad;
  }
  // True means the target handled the impression, false that it left the ad alone. Result()
  // rethrows an error the task ended with.
  bool Execute(AdUnit unit, const DisplayedAdInfo& ad) {
    auto task = target_.ExecuteImpression(unit, ad);
    const auto done = [&task] { return task.IsCompleted(); };
    EXPECT_TRUE(RunUntil(done));
    return task.Result();
  }
  // The display events the emulator recorded (the impression pixel shares its table).
  nlohmann::json Events() {
    nlohmann::json events = nlohmann::json::array();
    for (const auto& e : Inspect("events")) {
      if (e["route"] == "/api/event") events.push_back(e["body"]);
    }
    return events;
  }
  // Read from the current profile at each call. SetDevice changes a copy of that profile, so
  // changing limitAdTracking leaves the id as it was.
  std::string DeviceId() const { return Android::DeviceProfile::Current()->advertisingId.id; }

  QuibImpressionTarget target_;
  Tamrel::Privacy::IConsentService* consent_ = nullptr;
};

TEST_F(ImpressionEventTest, ReportsAnAdWithoutItsOwnImpressionUrl) {
  consent_->SetConsentStatus(ConsentType::Analytics, ConsentStatus::Granted);
  target_.Initialize();
  EXPECT_EQ(target_.Priority(), -10);
  const auto fetched = [&] { return target_.Idfa() == DeviceId(); };
  ASSERT_TRUE(RunUntil(fetched));

  // The embedded square goes out under the placement name "default", while interstitial and
  // rewarded send their own names.
  EXPECT_TRUE(Execute(AdUnit::EmbeddedSquare, Ad()));
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  // The whole body is compared, so an extra or missing member fails too. tracking_idfv has to be
  // present as an explicit null.
  const nlohmann::json expected = {{"tracking_idfa", DeviceId()},
                                   {"tracking_idfv", nullptr},
                                   {"app_id", "com.vantorq.copter"},
                                   {"event_type", "display"},
                                   {"placement_name", "default"},
                                   {"promoted_app_name", "Stack Rush"},
                                   {"promoted_app_id", "com.vantorq.stackrush"},
                                   {"promoted_app_type", "game"},
                                   {"url", "http://127.0.0.1/click/com.vantorq.stackrush.video"},
                                   {"asset", "http://127.0.0.1/content/stackrush/promo.mp4"}};
  EXPECT_EQ(events[0], expected);
  // Written() returns a copy; begin and end must come from this one copy, not from two calls.
  const auto written = Written();
  EXPECT_NE(std::find(written.begin(), written.end(), "display event: default com.vantorq.stackrush"), written.end());

  // An ad with its own impression URL is never reported here.
  auto tracked = Ad();
  tracked.impressionTrackingUrl = Url("/impression/com.vantorq.stackrush.video");
  // The events are not cleared after the first report, so a count that stays at 1 shows nothing
  // was sent for this ad.
  EXPECT_FALSE(Execute(AdUnit::Banner, tracked));
  EXPECT_EQ(Events().size(), 1u);
}

// All cases run on one core and one target, so each sets both inputs again. Case two, for example:
// the device limits tracking, Refetch turns the identifier's consent to Denied, and the event
// still goes out but carries DefaultIdfa. Denied analytics is what stops the report altogether.
TEST_F(ImpressionEventTest, ConsentDecidesWhetherAndWithWhichIdentifierToReport) {
  const struct {
    const char* name;
    ConsentStatus analytics;
    bool limitAdTracking;  // the device's answer: the identifier's consent denied
    bool reported;
    bool sendsDeviceId;
  } cases[] = {
      {"all granted", ConsentStatus::Granted, false, true, true},
      {"identifier denied", ConsentStatus::Granted, true, true, false},
      {"analytics unknown", ConsentStatus::Unknown, false, true, true},
      {"analytics denied", ConsentStatus::Denied, false, false, false},
  };
  // The identifier is fetched first; a later denial keeps it from being sent.
  target_.Initialize();
  const auto fetched = [&] { return target_.Idfa() == DeviceId(); };
  ASSERT_TRUE(RunUntil(fetched));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the server's table so that the count below belongs to this case alone.
    ASSERT_TRUE(Clear("events"));
    consent_->SetConsentStatus(ConsentType::Analytics, c.analytics);
    SetDevice([&](Android::DeviceProfile& device) { device.advertisingId.limitAdTracking = c.limitAdTracking; });
    // Has to follow SetDevice, because the answer is built from the profile. It also brings the
    // consent back to Granted in the third case, after the denial in the second.
    Refetch();
    ASSERT_EQ(consent_->GetConsentStatus(ConsentType::AdvertisingIdentifier), c.limitAdTracking ? ConsentStatus::Denied : ConsentStatus::Granted);
    EXPECT_EQ(Execute(AdUnit::Interstitial, Ad()), c.reported);
    const auto events = Events();
    ASSERT_EQ(events.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(events[0]["tracking_idfa"], c.sendsDeviceId ? DeviceId() : std::string(QuibImpressionTarget::DefaultIdfa));
      EXPECT_EQ(events[0]["placement_name"], "interstitial");
    }
  }
}

TEST_F(ImpressionEventTest, AServerErrorIsLoggedOnceAndTheImpressionStillCounts) {
  target_.Initialize();
  Fault(R"({"route": "/api/event", "status": 500})");
  // The result is true although the server answered 500: it tells that the target took the
  // impression, not that the server accepted it.
  EXPECT_TRUE(Execute(AdUnit::Rewarded, Ad()));
  int failures = 0;
  // Other errors may be in the log, so the loop counts the matching ones. The fault has no "times"
  // limit, so a second attempt would fail as well.
  for (const auto& m : logs->Messages(Engine::LogType::Error)) {
    if (m.find("[quib] Impression event failed server-side.\nHttp code:InternalServerError\nMessage:\n") == std::string::npos) continue;
    ++failures;
    EXPECT_NE(m.find("\"placement_name\":\"rewarded\""), std::string::npos) << m;
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(Inspect("events").size(), 0u);  // the fault answered; nothing was recorded, nothing retried
}

TEST_F(ImpressionEventTest, AnUnknownAdUnitIsAnError) {
  target_.Initialize();
  // The call itself returns a task; the error is kept in it and surfaces at Result().
  auto task = target_.ExecuteImpression(static_cast<AdUnit>(7), Ad());
  const auto done = [&task] { return task.IsCompleted(); };
  ASSERT_TRUE(RunUntil(done));
  EXPECT_THROW(task.Result(), Tamrel::ArgumentOutOfRangeException);
  EXPECT_TRUE(Events().empty());
}

TEST(SignatureRecords, ReadAndWriteTheServerMembers) {
  using Tamrel::CrossPromo::Quib::ParseSignResponse;
  using Tamrel::CrossPromo::Quib::SignRequest;
  SignRequest request{"com.a", "com.b", "banner"};
  request.fidelityType = 1;
  // Comparing parsed JSON makes member order irrelevant. The test never sets api_version, so "2.1"
  // comes from the record itself.
  EXPECT_EQ(nlohmann::json::parse(ToJson(request)),
            nlohmann::json::parse(R"({"promoted_app_id":"com.a","source_app_id":"com.b","ad_unit":"banner","api_version":"2.1","fidelity_type":1})"));
  const auto response = ParseSignResponse(
      R"({"promoted_app":"com.a","source_app":"com.b","nonce":"n","signature":"s","campaign_id":7,"timestamp":-12})");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->Signature(), "s");
  EXPECT_EQ(response->Nonce(), "n");
  EXPECT_EQ(response->CampaignId(), 7);
  EXPECT_EQ(response->Timestamp(), -12);
  EXPECT_EQ(ParseSignResponse(ToJson(*response))->PromotedAppId(), "com.a");
  // In turn: an array instead of an object, a campaign id too large, one below zero, a number
  // where text belongs, a fractional timestamp, and text that is not JSON. A negative whole
  // timestamp, as above, is accepted.
  for (const char* bad : {"[]", "{\"campaign_id\":70000}", "{\"campaign_id\":-1}", "{\"nonce\":3}", "{\"timestamp\":1.5}", "nope"}) {
    EXPECT_FALSE(ParseSignResponse(bad)) << bad;
  }
  const Tamrel::CrossPromo::Quib::SignResponse empty;
  EXPECT_EQ(empty.Signature(), "");
  EXPECT_EQ(empty.Timestamp(), 0);
}

}  // namespace
}  // namespace CrossPromoTest
