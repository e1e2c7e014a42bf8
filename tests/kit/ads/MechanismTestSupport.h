// Test support for the ad mechanisms: a recording ads provider (a scene component, as the real
// adapter is), cross-promotion ads of the test's own with a source that hands them out, and a
// runtime on a manual clock with the parameter map and the facade events the mechanisms hear.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/core/GameObject.h"
#include "kit/ads/mechanisms/AdMechanismServices.h"
#include "kit/ads/mechanisms/BannerMechanism.h"
#include "kit/ads/provider/IAdsProvider.h"
#include "kit/crosspromo/IAd.h"

namespace MechanismTest {

using Tamrel::CrossPromo::AdUnit;

// The mediation as the mechanisms see it: readiness set by the test, calls recorded.
class RecordingProvider : public Engine::Component, public Vantorq::HyperCasual::IAdsProvider {
 public:
  bool interstitialReady = true;
  bool videoAvailable = true;
  bool videoShowed = false;
  // Commands in the order they came, with the placement after a space for ShowAdWithLocation and
  // ShowVideo. Queries leave no entry, so a test can compare the whole list with the one command
  // it expects.
  std::vector<std::string> calls;

  // Each getter returns the public event member itself, so a mechanism subscribes to the very
  // object that a test raises, as in provider->videoSuccess().
  Engine::Event<>& AdFailEvent() override { return adFail; }
  Engine::Event<>& EndOfAdEvent() override { return endOfAd; }
  Engine::Event<>& InterstitialCachedSuccessfulEvent() override { return interstitialCached; }
  Engine::Event<>& InterstitialCachedFailEvent() override { return interstitialCacheFailed; }
  Engine::Event<std::string>& InterstitialDisplayEvent() override { return interstitialDisplay; }
  Engine::Event<>& InterstitialClickedEvent() override { return interstitialClicked; }
  Engine::Event<>& GetInterstitialRequestEvent() override { return interstitialRequest; }
  Engine::Event<>& VideoCachedSuccessfulEvent() override { return videoCached; }
  Engine::Event<>& VideoCachedFailEvent() override { return videoCacheFailed; }
  Engine::Event<std::string>& VideoDisplayEvent() override { return videoDisplay; }
  Engine::Event<>& VideoSuccessEvent() override { return videoSuccess; }
  Engine::Event<std::string>& VideoFailEvent() override { return videoFail; }
  Engine::Event<>& VideoCanceledEvent() override { return videoCanceled; }
  Engine::Event<>& VideoClickEvent() override { return videoClick; }
  Engine::Event<>& GetVideoRequestEvent() override { return videoRequest; }
  Engine::Event<>& BannerShowEvent() override { return bannerShow; }
  Engine::Event<>& BannerHideEvent() override { return bannerHide; }
  Engine::Event<>& BannerIsNotShownEvent() override { return bannerNotShown; }
  Engine::Event<std::string>& ClickOnBannerEvent() override { return bannerClick; }

  void Initialize(bool) override { calls.emplace_back("Initialize"); }
  void SetConsent(bool) override { calls.emplace_back("SetConsent"); }
  void StartCachingInterstitial() override { calls.emplace_back("StartCachingInterstitial"); }
  bool IsInterstitialReady(const std::string&) override { return interstitialReady; }
  void ShowAdWithLocation(const std::string& placement) override { calls.push_back("ShowAdWithLocation " + placement); }
  bool IsVideoAvailable(const std::string&) override { return videoAvailable; }
  bool IsVideoShowed() override { return videoShowed; }
  void ShowVideo(const std::string& placement) override { calls.push_back("ShowVideo " + placement); }
  void ShowBanner() override { calls.emplace_back("ShowBanner"); }
  void HideBanner() override { calls.emplace_back("HideBanner"); }

  // Public so that tests raise them in the role of the mediation; showing an ad raises nothing by
  // itself.
  Engine::Event<> adFail, endOfAd, interstitialCached, interstitialCacheFailed, interstitialClicked,
      interstitialRequest, videoCached, videoCacheFailed, videoSuccess, videoCanceled, videoClick, videoRequest,
      bannerShow, bannerHide, bannerNotShown;
  Engine::Event<std::string> interstitialDisplay, videoDisplay, videoFail, bannerClick;
};

// A cross-promotion ad of the test's own: counts what the mechanisms do with it.
class TestAd : public Tamrel::CrossPromo::IAd {
 public:
  explicit TestAd(AdUnit unit) : unit(unit) {}

  Engine::Event<>& Shown() override { return shown; }
  Engine::Event<>& Hidden() override { return hidden; }
  Engine::Event<>& ShowFailed() override { return showFailed; }
  Engine::Event<>& Clicked() override { return clicked; }
  // Showing and hiding only count and raise no event; the test reports the outcome itself through
  // shown, hidden or showFailed.
  void Show() override { ++shows; }
  void Click() override {}
  void Hide() override { ++hides; }
  void Destroy() override { ++destroys; }
  void Impress() override {}

  // Handlers still attached to the four events together. A test expects 0 once the mechanism has
  // let go of the ad, so a forgotten unsubscription shows up here.
  std::size_t Subscribers() const {
    return shown.Count() + hidden.Count() + showFailed.Count() + clicked.Count();
  }

  AdUnit unit;
  int shows = 0;
  int hides = 0;
  int destroys = 0;
  // Read by the rewardGranted service at the moment of the question, so it has to be set before
  // the mechanism decides, not before the ad is shown.
  bool grantReward = false;
  Engine::Event<> shown, hidden, showFailed, clicked;
};

// Hands out a new ad per request while `available` holds for the unit.
struct AdSource {
  std::map<AdUnit, bool> available{{AdUnit::Banner, true}, {AdUnit::Interstitial, true}, {AdUnit::Rewarded, true}};
  // Shared ownership keeps an ad alive after the mechanism has released it, so tests can still
  // read its counters through a plain pointer.
  std::vector<std::shared_ptr<TestAd>> made;
  int requests = 0;
  TestAd none{AdUnit::Banner};

  std::shared_ptr<Tamrel::CrossPromo::IAd> Get(AdUnit unit) {
    ++requests;
    // A unit without an entry is refused as well, since operator[] adds it as false.
    if (!available[unit]) return nullptr;
    made.push_back(std::make_shared<TestAd>(unit));
    return made.back();
  }
  // The newest ad; none made is a test failure, and a stand-in keeps the test from crashing.
  TestAd* Last() {
    if (made.empty()) {
      ADD_FAILURE() << "no cross-promotion ad was handed out";
      return &none;
    }
    return made.back().get();
  }
  int TotalShows() const {
    int total = 0;
    for (const auto& ad : made) total += ad->shows;
    return total;
  }
};

// Base of the mechanism tests: owns the settings and events behind Services() and the runtime that
// the frames run on. Tests change the fields, then step frames to let deferred work happen.
class Fixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  Fixture() {
    // Class-level state outlives a single test, so it is cleared on both sides. Here the members,
    // runtime included, are already built, so the provider's game object is created while the
    // runtime exists.
    Vantorq::HyperCasual::BannerMechanism::ResetClassStateForTests();
    provider = Engine::GameObject::Create("IronSourceProvider")->AddComponent<RecordingProvider>();
  }
  ~Fixture() override { Vantorq::HyperCasual::BannerMechanism::ResetClassStateForTests(); }

  // The services point back into this fixture instead of copying it: a parameter or flag changed
  // later is seen at the next call, and the fixture has to outlive whoever calls them.
  Vantorq::HyperCasual::AdMechanismServices Services() {
    Vantorq::HyperCasual::AdMechanismServices services;
    // A missing parameter comes back as empty text, the same as one set to nothing.
    services.getParameter = [this](const std::string& key) {
      const auto found = parameters.find(key);
      return found == parameters.end() ? std::string() : found->second;
    };
    services.adsInitializationComplete = [this] { return adsInitialized; };
    services.fullscreenAdEnded = {&interstitialClose, &interstitialFail, &videoCancel, &videoFail, &videoSuccess};
    services.isRemoteConfigLoaded = [this] { return remoteLoaded; };
    services.remoteConfigLoadingSucceeded = [this] { return &remoteSucceeded; };
    services.coreWillDeinitialize = &willDeinitialize;
    services.getCrossPromoAd = [this](AdUnit unit) { return ads.Get(unit); };
    services.rewardGranted = [](Tamrel::CrossPromo::IAd& ad) {
      // An ad of another class gives a null pointer here and so no reward, instead of a bad cast.
      const auto* test = dynamic_cast<TestAd*>(&ad);
      return test && test->grantReward;
    };
    return services;
  }

  void Frame() { runtime.Step(kFrame); }
  void Frames(int count) { runtime.StepFrames(count, kFrame); }
  // Real time passes without frames, then one frame runs.
  void After(double seconds) {
    runtime.AdvanceRealtime(seconds);
    Frame();
  }
  // Hands over the record and leaves an empty one, so each call reports just what came since the
  // last.
  std::vector<std::string> TakeCalls() { return std::exchange(provider->calls, {}); }

  // Declared before the runtime: the mechanisms unsubscribe from these events when it shuts down.
  std::map<std::string, std::string> parameters;
  bool adsInitialized = true;
  bool remoteLoaded = true;
  AdSource ads;
  Engine::Event<const Tamrel::Firebase::RemoteConfigMap&> remoteSucceeded;
  Engine::Event<> willDeinitialize;
  Engine::Event<> interstitialClose, interstitialFail, videoCancel, videoFail, videoSuccess;
  // Stands before the runtime because its path goes into the runtime's options, and members are
  // built in declaration order and destroyed in reverse.
  EngineTest::TempFolder folder;
  Engine::Runtime runtime{EngineTest::TestOptions(folder.path())};
  RecordingProvider* provider = nullptr;
};

}  // namespace MechanismTest
