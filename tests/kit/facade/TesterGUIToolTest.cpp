// The tester overlay in a window: unlocked by drawing the sequence through the corners (zones
// follow the screen's orientation), refused sequences, one instance per process, the facade's
// ad events in the engine log once shown, and what each button calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "RemoteConfigTestSupport.h"
#include "SdkServicesTestSupport.h"
#include "ToolTestSupport.h"
#include "android/SystemToolClasses.h"
#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Application.h"
#include "kit/facade/ZelSDK.h"
#include "kit/facade/tools/TesterGUI.h"
#include "kit/facade/tools/UnlockSequence.h"
#include "kit/remoteconfig/KitRemoteConfigRegistration.h"
#include "sdks/SdkCallLog.h"

namespace {

using Vantorq::HyperCasual::TesterGUI;
using Vantorq::HyperCasual::UnlockSequence;
using Vantorq::HyperCasual::ZelSDK;

// Corner points of the 1000 x 2000 window, from the bottom-left.
const Engine::Vector2 kTL{100, 1900}, kTR{900, 1900}, kBL{100, 100}, kBR{900, 100}, kMiddle{500, 1000};

// Runs the overlay in a window and lets tests act on it through touches and clicks. The facade's
// class state is reset on both sides of each test because the overlay listens to the facade's
// events, which are class-wide.
class TesterOverlay : public ToolTest::WindowFixture {
 protected:
  void SetUp() override { ZelSDK::ResetClassStateForTests(); }
  void TearDown() override { ZelSDK::ResetClassStateForTests(); }

  // The sequence is set after the component is added but before its first frame, and any error
  // about it is in the log once that frame has run. A null argument keeps the component's default,
  // whereas an empty text is a real value that replaces it.
  TesterGUI* Create(const char* sequence = nullptr) {
    auto* tester = Engine::GameObject::Create("TesterGUI")->AddComponent<TesterGUI>();
    if (sequence) tester->Sequence = sequence;
    Frame();
    return tester;
  }
  // One touch: down at the first point, a frame per further point, up at the last.
  void Swipe(const std::vector<Engine::Vector2>& points) {
    // The list must hold at least one point, since both front and back are read. Each point gets a
    // frame of its own so that the overlay sees every position; points fed within one frame could
    // hide a corner from it.
    input().FeedFingerDown(0, points.front());
    Frame();
    for (std::size_t i = 1; i < points.size(); ++i) {
      input().FeedFingerMove(0, points[i]);
      Frame();
    }
    input().FeedFingerUp(0, points.back());
    Frame();
  }
  static std::vector<Engine::SdkCall> Calls(std::string_view sdk, std::string_view call) {
    return Engine::SdkCallLog::Current()->Calls(sdk, call);
  }

  // Lives as long as the fixture object, so it already captures while SetUp runs. Tests clear it
  // before a step whose output they check alone.
  Engine::ScopedLogCapture capture;
};

TEST_F(TesterOverlay, StartsHiddenAndTheGestureTogglesIt) {
  TesterGUI* tester = Create();
  EXPECT_FALSE(tester->IsShown());
  EXPECT_FALSE(DrawnButton("Show Video"));

  // The default sequence TL;TR;BR;BL;TL, with stops in the middle and inside corners.
  Swipe({kMiddle, kTL, kMiddle, kTR, {850, 1850}, kBR, kBL, kTL});
  EXPECT_TRUE(tester->IsShown());
  for (const auto& label : TesterGUI::ButtonLabels()) EXPECT_TRUE(DrawnButton(label)) << label;

  // The same gesture now hides the overlay. Even though the previous touch ended in the top left
  // corner, the full sequence has to be drawn again.
  Swipe({kMiddle, kTL, kTR, kBR, kBL, kTL});
  EXPECT_FALSE(tester->IsShown());
  EXPECT_TRUE(Drawn().empty());
}

// The two swipes together visit TL, TR and BR, which is the whole sequence. If the recording
// outlived the lifted finger, the second swipe would unlock the overlay; only the third draws all
// of it in one touch.
TEST_F(TesterOverlay, ANewTouchStartsTheSequenceOver) {
  TesterGUI* tester = Create("TL;TR;BR;");
  Swipe({kMiddle, kTL, kTR});
  Swipe({kMiddle, kBR});
  EXPECT_FALSE(tester->IsShown());
  Swipe({kMiddle, kTL, kTR, kBR});
  EXPECT_TRUE(tester->IsShown());
}

// The overlay is created while the screen is still 1000 x 2000, and the size changes afterwards.
// The point (1900, 900) is top right in landscape but lies below the portrait top zone, which
// starts at y = 1600, so zones kept from creation would miss it.
TEST_F(TesterOverlay, CornerZonesFollowTheScreenOrientation) {
  TesterGUI* tester = Create("TR;BR;");
  Engine::Screen::SetResolution(2000, 1000);
  Engine::Screen::SetOrientation(Engine::ScreenOrientation::LandscapeLeft);
  // Landscape corners: right is beyond x = 1600, top above y = 800.
  Swipe({{1000, 500}, {1900, 900}, {1900, 100}});
  EXPECT_TRUE(tester->IsShown());
}

TEST_F(TesterOverlay, RefusedSequenceWritesTheEngineErrorAndNeverUnlocks) {
  struct Case {
    const char* sequence;
    std::string_view error;
  };
  for (const Case& c : {Case{"TL;XX;", UnlockSequence::InvalidMessage}, Case{"", UnlockSequence::EmptyMessage}}) {
    // Cleared for each case because the next check compares the complete list of errors: exactly
    // one message per refused sequence.
    capture->Clear();
    TesterGUI* tester = Create(c.sequence);
    EXPECT_EQ(capture->Messages(Engine::LogType::Error), std::vector<std::string>{std::string(c.error)}) << c.sequence;
    EXPECT_FALSE(tester->CanUnlock());
    // Draws the default sequence, to show that a refused text does not fall back to it.
    Swipe({kMiddle, kTL, kTR, kBR, kBL, kTL});
    EXPECT_FALSE(tester->IsShown());
    // The overlay allows one instance per process, so this one must be gone before the next case
    // creates its own; otherwise the new component would be the surplus one.
    Engine::Object::Destroy(tester->gameObject());
    Frame();
  }
}

TEST_F(TesterOverlay, OneInstancePerProcessThatSurvivesSceneLoads) {
  Engine::SceneManager::RegisterScene("A", [](Engine::Scene&) {});
  Engine::SceneManager::RegisterScene("B", [](Engine::Scene&) {});
  runtime.Boot("A");
  TesterGUI* first = Create();
  // Create runs a frame, by which time the surplus component has been removed. The returned
  // pointer may therefore dangle and must not be dereferenced.
  TesterGUI* second = Create();
  EXPECT_EQ(TesterGUI::instance(), first);
  EXPECT_EQ(runtime.world().FindObjectsOfType<TesterGUI>(), std::vector<TesterGUI*>{first});
  (void)second;
  Engine::SceneManager::LoadScene("B");
  Frame();
  EXPECT_EQ(TesterGUI::instance(), first);
  EXPECT_EQ(runtime.world().FindObjectsOfType<TesterGUI>().size(), 1u);
}

// Listening starts with the first Show and lasts until the overlay is destroyed; hiding does not
// end it. An event raised before Show is neither logged nor caught up on later.
TEST_F(TesterOverlay, WritesTheFacadesAdEventsOnceShown) {
  TesterGUI* tester = Create();
  ZelSDK::VideoSuccessEvent();
  EXPECT_FALSE(capture->Contains("TestZelSDK :: VideoSuccessEvent"));
  tester->Show();
  tester->Hide();
  ZelSDK::VideoSuccessEvent();
  ZelSDK::InterstitialCloseEvent();
  // Compares the whole list, so an event logged twice would fail the test too.
  EXPECT_EQ(capture->Messages(Engine::LogType::Log),
            (std::vector<std::string>{"TestZelSDK :: VideoSuccessEvent", "TestZelSDK :: InterstitialCloseEvent"}));
  // Once destroyed, the overlay must have let go of the class-wide events; a handler left behind
  // would run on a dead component.
  Engine::Object::Destroy(tester->gameObject());
  Frame();
  capture->Clear();
  ZelSDK::VideoSuccessEvent();
  EXPECT_TRUE(capture->Messages(Engine::LogType::Log).empty());
}

// Typical use: the ad buttons ask the facade for an ad; with no ad source there is none, and
// the facade's fail event reaches the overlay's log a frame later.
TEST_F(TesterOverlay, AdButtonsAskTheFacadeForTheTestPlacement) {
  struct Case {
    const char* button;
    const char* logged;
  };
  TesterGUI* tester = Create();
  tester->Show();
  // The buttons have to be drawn once before Click can find them.
  Frame();
  for (const Case& c : {Case{"Show Video", "TestZelSDK :: VideoFailEvent"}, Case{"Show Interstitial", "TestZelSDK :: InterstitialFailEvent"}}) {
    capture->Clear();
    Click(c.button);
    Frame();
    EXPECT_TRUE(capture->Contains(Engine::LogType::Log, c.logged)) << c.button;
  }
}

TEST_F(TesterOverlay, SystemButtonsReachTheMediationSdkAndTheAndroidSide) {
  TesterGUI* tester = Create();
  tester->Show();
  Frame();
  Click("IronSource integration test");
  EXPECT_EQ(Calls("mediation", "validateIntegration").size(), 1u);
  Click("IronSource Testu Suite");
  EXPECT_EQ(Calls("mediation", "launchTestSuite").size(), 1u);

  // The crash is recorded as an uncaught exception in the system log and the process goes on, so
  // the test can inspect it and keep using the same overlay.
  Click("CRASH TEST");
  const auto crashes = Calls(Android::kAndroidSystemLog, "uncaughtException");
  ASSERT_EQ(crashes.size(), 1u);
  EXPECT_EQ(crashes[0].args.at("thread"), "main");
  EXPECT_EQ(crashes[0].args.at("exception"), "java.lang.Exception");
  EXPECT_EQ(crashes[0].args.at("message"), "This is a test crash, ignore.");
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "This is a test crash, ignore."));

  // IsShown changes with the click itself, while the drawn items are checked after a further frame
  // because they belong to the last frame drawn.
  Click("Exit Tester Mode");
  EXPECT_FALSE(tester->IsShown());
  Frame();
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(TesterOverlay, ButtonWithoutAnActionSaysSo) {
  TesterGUI* tester = Create();
  // The actions are replaceable callbacks. An unset one must give a warning naming the button, not
  // a call through an empty function, and the overlay stays open.
  tester->actions.showBanner = nullptr;
  tester->Show();
  Frame();
  Click("Show Banner");
  EXPECT_TRUE(capture->Contains(Engine::LogType::Warning, "\"Show Banner\" is not available"));
  EXPECT_TRUE(tester->IsShown());
}

// The kit's core with the analytics and remote configuration services; the Java side's remote
// configuration wrapper is a scripted one that records its calls.
class TesterOverlayWithServices : public TesterOverlay {
 protected:
  // The order matters: the class registry and configuration are cleared of earlier tests first,
  // then the local configuration is loaded and adjusted, then the services are registered, and
  // only then does the core start. The callback has to arrive before Initialize returns, because
  // the outcome is read on the next line and the lambda refers to a local variable.
  void SetUp() override {
    TesterOverlay::SetUp();
    Tamrel::Utility::ReflectionUtility::Clear();
    Tamrel::RegisterServiceContracts();
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree(R"({"servicesFacade": {"remoteConfigHandlerTypeName": ""}})"));
    SdkServicesTest::RegisterConsentService({{SdkServicesTest::ConsentType::Analytics, SdkServicesTest::ConsentStatus::Granted}});
    Tamrel::RegisterKitSdkServicesClasses();
    Tamrel::RegisterKitRemoteConfigClasses();
    std::optional<bool> outcome;
    Core::Initialize([&outcome](bool success) { outcome = success; });
    ASSERT_TRUE(outcome.value_or(false));
  }
  // Undoes SetUp from the core outwards, shutting it down while its configuration and classes
  // still exist. The check is needed because TearDown also runs when SetUp failed before the core
  // was initialized.
  void TearDown() override {
    if (Core::IsInitialized()) Core::ShutDown(true);
    Core::CoreInitializer().ResetConfig();
    Tamrel::Utility::ReflectionUtility::Clear();
    TesterOverlay::TearDown();
  }

  // As a member it exists before SetUp starts the core and until after TearDown has shut it down,
  // so calls made in either phase still find it.
  RemoteConfigTest::ScriptedWrapperClass wrapper;
};

TEST_F(TesterOverlayWithServices, FetchButtonAsksTheRemoteConfigurationForAFetch) {
  TesterGUI* tester = Create();
  tester->Show();
  Frame();
  const auto fetches = [this] {
    const auto calls = wrapper->Calls();
    return std::count(calls.begin(), calls.end(), "fetch");
  };
  // Starting the services may already have caused fetches, so the test compares with the count
  // just before the click.
  const auto before = fetches();
  Click("Firebase Fetch RemoteConfig");
  EXPECT_EQ(fetches(), before + 1);
}

// The analytics button sends the test event with its typed parameters.
TEST_F(TesterOverlayWithServices, AnalyticsButtonLogsTheTestEvent) {
  TesterGUI* tester = Create();
  tester->Show();
  Frame();
  Click("Firebase Log Event");
  const auto events = Calls("analytics", "logEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].args.at("name"), "testEvent");
  // JSON numbers compare by value, so 1.0 would also equal an integer 1. The separate map of types
  // is what proves that keyA was sent as a float and keyC as an int.
  EXPECT_EQ(events[0].args.at("parameters"), nlohmann::ordered_json({{"keyA", 1.0}, {"keyB", "val2"}, {"keyC", 15}}));
  EXPECT_EQ(events[0].args.at("types"), nlohmann::ordered_json({{"keyA", "float"}, {"keyB", "string"}, {"keyC", "int"}}));
}

}  // namespace
