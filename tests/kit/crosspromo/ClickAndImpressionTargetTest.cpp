// The general click and impression targets against the server emulator's tracking routes and a
// loopback server: the tracked redirect to the store, the store-app rewrite, the alternative
// click URL, and the impression tracking request with its three attempts.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "BackendFixture.h"
#include "EngineTestSupport.h"
#include "LoopbackServer.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Application.h"
#include "kit/core/Exceptions.h"
#include "kit/crosspromo/targets/DefaultClickTarget.h"
#include "kit/crosspromo/targets/DefaultImpressionTarget.h"
#include "kit/crosspromo/targets/RedirectAndOpenStoreClickTarget.h"
#include "kit/crosspromo/targets/TrackingRequest.h"

namespace CrossPromoTest {
namespace {

using Tamrel::CrossPromo::AdUnit;
using Tamrel::CrossPromo::DisplayedAdInfo;

// Runs the targets inside a stepped engine runtime against two servers: the emulator from the base
// fixture, and a loopback server for answers that a test must control exactly.
class TargetTest : public BackendTest::BackendFixture {
 protected:
  // The routes are added before the loopback server starts, so no request can arrive while they
  // are still being set up.
  void SetUp() override {
    BackendFixture::SetUp();
    runtime_ = std::make_unique<Engine::Runtime>(EngineTest::TestOptions(folder_.path()));
    loopback_.server().Get("/moved", [](const httplib::Request&, httplib::Response& r) {
      r.status = 301;
      r.set_header("Location", "https://play.google.com/store/apps/details?id=com.moved");
    });
    loopback_.server().Get("/elsewhere", [](const httplib::Request&, httplib::Response& r) {
      r.status = 302;
      r.set_header("Location", "https://vantorq.example/promo?from=ad");
    });
    loopback_.server().Get("/plain", [this](const httplib::Request&, httplib::Response& r) {
      ++plainHits_;
      r.set_content("ok", "text/plain");
    });
    // The target is a relative path, so a client that follows it must resolve it against the
    // address it has just called.
    loopback_.server().Get("/hop", [](const httplib::Request&, httplib::Response& r) {
      r.status = 302;
      r.set_header("Location", "/plain");
    });
    loopback_.Start();
  }
  // Undoes SetUp in reverse. Stopping the server first means no request handler is running while
  // the rest is taken down.
  void TearDown() override {
    loopback_.Stop();
    runtime_.reset();
    BackendFixture::TearDown();
  }
  std::string Loopback(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(loopback_.port()) + path; }
  // A URL nothing listens on.
  std::string Unreachable() const {
    // Starting a server yields a port that was free on this machine, and stopping it leaves that
    // port without a listener. A connection there should fail quickly, without depending on a
    // fixed port number.
    NetTest::LoopbackServer closed;
    closed.Start();
    const int port = closed.port();
    closed.Stop();
    return "http://127.0.0.1:" + std::to_string(port) + "/click";
  }

  // Runs the engine frame by frame until the task ends. A plain wait could block forever if the
  // task needs engine steps to go on.
  template <class T>
  T Await(Engine::Task<T> task) {
    // At most 5000 steps with a pause of a millisecond after each unfinished one, so the limit is
    // some seconds of real time. The pause gives the network threads time to work.
    for (int i = 0; i < 5000 && !task.IsCompleted(); ++i) {
      runtime_->Step(1.0f / 60.0f);
      if (!task.IsCompleted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(task.IsCompleted());
    // An exception stored in the task comes out here, which is what lets the tests wrap Await in
    // EXPECT_THROW.
    return task.Result();
  }
  // The engine keeps one growing list of opened URLs. Remembering its length returns only what was
  // added since the last call, so each case can be checked alone.
  std::vector<std::string> NewlyOpened() {
    const auto& all = Engine::Application::openedURLs();
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
    seen_ = all.size();
    return fresh;
  }

  // Declared before the runtime that is built on its path, so the folder is still there when the
  // runtime goes away.
  EngineTest::TempFolder folder_;
  std::unique_ptr<Engine::Runtime> runtime_;
  NetTest::LoopbackServer loopback_;
  Engine::ScopedLogCapture logs;
  std::size_t seen_ = 0;
  // Atomic because the server's own thread counts the hits while the test thread reads them.
  std::atomic<int> plainHits_{0};
};

TEST_F(TargetTest, RedirectTargetOpensTheStoreThatTheTrackingRedirectNames) {
  const struct {
    std::string name;
    std::string clickUrl;
    std::string alternative;
    // When this is false the target must also open nothing, so the last column is then ignored and
    // left empty.
    bool handled;
    std::string opened;
  } cases[] = {
      {"store redirect", Url("/click/com.vantorq.stackrush.banner"), "", true, "market://details?id=com.vantorq.stackrush"},
      {"other host", Loopback("/elsewhere"), "", true, "https://vantorq.example/promo?from=ad"},
      {"no redirect", Loopback("/plain"), "", true, Loopback("/plain")},
      {"301 is not followed", Loopback("/moved"), "", true, Loopback("/moved")},
      {"not found keeps the URL", Url("/click/nothing"), "", true, Url("/click/nothing")},
      {"alternative URL", Url("/click/com.vantorq.tinyfarm.banner"), "https://vantorq.example/games/tinyfarm", false, ""},
      {"no tracking URL", "", "", false, ""},
      {"no network", Unreachable(), "", false, ""},
      {"not a URL", "store page", "", false, ""},
  };
  Tamrel::CrossPromo::RedirectAndOpenStoreClickTarget target;
  target.Initialize();
  EXPECT_EQ(target.Priority(), 80);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayedAdInfo ad;
    ad.clickTrackingUrl = c.clickUrl;
    ad.alternativeClickUrl = c.alternative;
    // Being handled does not require a redirect: a plain answer, a 301 and a 404 all count as
    // handled, and the click URL itself is opened. Only the 302 answers replace it with the
    // address they name.
    EXPECT_EQ(Await(target.ExecuteClick(AdUnit::Banner, ad)), c.handled);
    const auto opened = NewlyOpened();
    EXPECT_EQ(opened, c.handled ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
  }
  // The emulator saw the clicks it answered, the one with an alternative URL excluded.
  const auto clicks = Inspect("clicks");
  // Two cases reach the emulator's click route: the store redirect and the unknown id. The
  // alternative URL case adds no third entry, so it is turned down before a request is sent.
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0]["target_id"], "com.vantorq.stackrush.banner");
  EXPECT_EQ(clicks[0]["status"], 302);
  EXPECT_EQ(clicks[1]["status"], 404);
  EXPECT_FALSE(logs->Contains(Engine::LogType::Error, ""));
}

TEST_F(TargetTest, DefaultTargetOpensTheAlternativeUrlAndStillTracksTheClick) {
  Tamrel::CrossPromo::DefaultClickTarget target;
  target.Initialize();
  EXPECT_EQ(target.Priority(), -1000);
  DisplayedAdInfo ad;
  // This route redirects to the counted one, so a hit there proves both that the click was tracked
  // and that the redirect was followed.
  ad.clickTrackingUrl = Loopback("/hop");
  ad.alternativeClickUrl = "https://vantorq.example/games/tinyfarm";
  EXPECT_TRUE(Await(target.ExecuteClick(AdUnit::Banner, ad)));
  EXPECT_EQ(NewlyOpened(), std::vector<std::string>{ad.alternativeClickUrl});
  EXPECT_EQ(plainHits_.load(), 1);  // the tracking request followed its redirect

  // Without an alternative URL (the redirect target failed) the tracking URL opens directly.
  DisplayedAdInfo direct;
  direct.clickTrackingUrl = Unreachable();
  // Succeeds although nothing listens at the address: on this path the URL is handed to the system
  // to open, and the result does not depend on an answer from the server.
  EXPECT_TRUE(Await(target.ExecuteClick(AdUnit::Interstitial, direct)));
  EXPECT_EQ(NewlyOpened(), std::vector<std::string>{direct.clickTrackingUrl});
  // With neither URL set there is nothing to open, and the target reports the click as not
  // handled.
  EXPECT_FALSE(Await(target.ExecuteClick(AdUnit::Interstitial, DisplayedAdInfo{})));
}

TEST_F(TargetTest, DefaultTargetPassesItsErrorsOn) {
  Tamrel::CrossPromo::DefaultClickTarget target;
  target.Initialize();
  DisplayedAdInfo invalid;
  invalid.clickTrackingUrl = "not a url";
  invalid.alternativeClickUrl = "https://vantorq.example/a";
  // Here the tracking URL cannot be parsed, so the error comes before anything is opened, although
  // the alternative URL is fine.
  EXPECT_THROW(Await(target.ExecuteClick(AdUnit::Banner, invalid)), Tamrel::ArgumentException);
  EXPECT_TRUE(NewlyOpened().empty());  // fails before the alternative URL opens

  DisplayedAdInfo unreachable;
  unreachable.clickTrackingUrl = Unreachable();
  unreachable.alternativeClickUrl = "https://vantorq.example/b";
  // A well-formed address fails only when the request is made. By then the alternative URL has
  // been opened, so the caller gets an exception for a click the user has already seen take
  // effect.
  EXPECT_THROW(Await(target.ExecuteClick(AdUnit::Banner, unreachable)), Tamrel::CrossPromo::HttpRequestException);
  EXPECT_EQ(NewlyOpened(), std::vector<std::string>{"https://vantorq.example/b"});  // fails after it opened
}

TEST_F(TargetTest, ImpressionTargetCallsTheTrackingUrlWithUpToThreeAttempts) {
  const struct {
    std::string name;
    std::string fault;
    std::string url;
    bool handled;
    int recorded;  // answers the emulator recorded (injected faults answer before recording)
    // One warning is expected per failed attempt, so three means every attempt was used up.
    int warnings;
  } cases[] = {
      {"answered", "[]", Url("/impression/com.vantorq.stackrush.banner"), true, 1, 0},
      {"second attempt", R"({"route": "/impression/", "status": 500, "times": 1})", Url("/impression/com.vantorq.stackrush.banner"), true, 1, 1},
      {"always failing", R"({"route": "/impression/", "status": 500})", Url("/impression/com.vantorq.stackrush.banner"), false, 0, 3},
      {"not found", "[]", Url("/impression/nothing"), false, 3, 3},
      {"no network", "[]", Unreachable(), false, 0, 3},
      {"no URL", "[]", "", false, 0, 0},
  };
  Tamrel::CrossPromo::DefaultImpressionTarget target;
  EXPECT_EQ(target.Priority(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The emulator keeps its records between cases, so they are cleared to let each count start at
    // zero.
    ASSERT_TRUE(Clear("events"));
    // Posting the faults replaces the earlier ones: the empty list sent for "not found" must lift
    // the permanent 500 of the case before it, or its three answers would not be recorded.
    ASSERT_EQ(Post("/faults", c.fault).statusCode, 200);
    logs->Clear();
    DisplayedAdInfo ad;
    ad.impressionTrackingUrl = c.url;
    EXPECT_EQ(Await(target.ExecuteImpression(AdUnit::Banner, ad)), c.handled);
    // In the "second attempt" case the injected 500 is not recorded and the retry is, giving one
    // record and one warning. An unknown id is answered by the route itself each time, giving
    // three of both.
    EXPECT_EQ(static_cast<int>(Inspect("events").size()), c.recorded);
    const auto warnings = logs->Messages(Engine::LogType::Warning);
    int attempts = 0;
    // Adds one for each warning with this text, so unrelated warnings do not disturb the count.
    for (const auto& w : warnings) attempts += w.find("[cp] Can't execute impression request on attempt") != std::string::npos;
    EXPECT_EQ(attempts, c.warnings);
    if (c.warnings == 3) {
      // The number in the message counts from one, so the last of three attempts reads "3 of 3".
      EXPECT_TRUE(logs->Contains("[cp] Can't execute impression request on attempt 3 of 3."));
    }
    // Failures such as a refused connection or an error status must be treated as expected
    // outcomes and not end up in the catch-all message.
    EXPECT_FALSE(logs->Contains("Unexpected exception"));
  }
}

TEST(TrackingRequest, StoreRewriteAndHosts) {
  using Tamrel::CrossPromo::HostOf;
  using Tamrel::CrossPromo::ToStoreAppUrl;
  // The query is carried over in full, while the fragment after "#" is dropped.
  EXPECT_EQ(ToStoreAppUrl("https://play.google.com/store/apps/details?id=com.a&hl=en#top"), "market://details?id=com.a&hl=en");
  // The host is compared without regard to case, and with no query the result ends without a "?".
  EXPECT_EQ(ToStoreAppUrl("https://PLAY.google.com/store/apps/details"), "market://details");
  // The store's name appears only in the query here. The rewrite must look at the host alone, so
  // the URL comes back unchanged.
  EXPECT_EQ(ToStoreAppUrl("https://example.com/?q=play.google.com"), "https://example.com/?q=play.google.com");
  // User name and port are cut away and the rest is put in lower case. Text without a scheme has
  // no host and gives an empty string.
  EXPECT_EQ(HostOf("http://user@Host.Example:8080/a?b"), "host.example");
  EXPECT_EQ(HostOf("no-scheme"), "");
}

}  // namespace
}  // namespace CrossPromoTest
