// The embedded square in the running kit: creatives one after another with an impression each,
// the manual modes, taps and their configured behaviour, and misuse reported by the core.
#include "kit/crosspromo/square/EmbeddedSquare.h"

#include <gtest/gtest.h>

#include <thread>

#include "SquareTestSupport.h"

namespace {

using SquareTest::SquareFixture;
using Strings = std::vector<std::string>;

// Runs one embedded square at a time through the started core and checks what reaches the outside:
// its events, the hide handler, impressions, clicks and reported errors. Most tests follow the
// same path: StartCore with a list of apps, TakeSquare, any settings, then ShowSquare, which
// attaches the counters. Playback moves only with frames, while downloads go on in real time, so
// tests that need a following creative wait for its download before they let the video run on.
// Misuse is read from the fixture's `errors`, as the core is configured not to throw.
class EmbeddedSquareTest : public SquareFixture {};

TEST_F(EmbeddedSquareTest, DefaultSettingsPlayEachNextReadyAdAndHideWhenNoneIsLeft) {
  StartCore({"stackrush", "tinyfarm", "paperpilot"});
  square = TakeSquare();
  ShowSquare();
  EXPECT_EQ(shown, 1);
  // The impression is recorded within the Show call itself; no frame has run since.
  EXPECT_EQ(shared->Impressions(), Strings{"com.promoted.stackrush"});
  auto* player = square->VideoPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(host->GetComponent<Engine::Media::VideoPlayer>(), player);
  EXPECT_EQ(player->url(), square->assetUrl);
  EXPECT_EQ(player->targetTexture(), texture);
  EXPECT_FALSE(player->isLooping());
  EXPECT_EQ(player->audioOutputMode(), Engine::Media::VideoAudioOutputMode::None);

  for (std::size_t videos = 2; videos <= 3; ++videos) {
    // No frames run during this wait, so the current video cannot end before its successor is on
    // disk. Otherwise a slow download could leave the square with nothing ready and it would hide
    // early.
    WaitForDownloads(static_cast<int>(videos));
    ASSERT_TRUE(RunUntil([&] { return shared->Impressions().size() == videos; }));
  }
  EXPECT_EQ(shared->Impressions(), (Strings{"com.promoted.stackrush", "com.promoted.tinyfarm", "com.promoted.paperpilot"}));
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(square->currentlyDisplayedAdInfo.promotedAppId, "com.promoted.paperpilot");
  EXPECT_EQ(square->VideoPlayer(), player);  // one player for every creative
  EXPECT_GT(texture->writes(), 60u);

  // A new waterfall without the placement: the current video ends and nothing follows it.
  service->GetAdUnitController(SquareTest::AdUnit::EmbeddedSquare)->SetWaterfallsData({});
  ASSERT_TRUE(RunUntil([&] { return hidden > 0; }));
  EXPECT_EQ(hidden, 1);
  // The handler passed to Show is called once, next to the Hidden event, and not again by the
  // failed Show below.
  EXPECT_EQ(hideCalls, 1);
  EXPECT_EQ(shared->Impressions().size(), 3u);
  EXPECT_TRUE(square->isDestroyed.load());
  EXPECT_EQ(square->VideoPlayer(), nullptr);
  // The square lets go of its player at once, but the host is asked for the component only after a
  // frame has given the engine a chance to remove it.
  Frame();
  EXPECT_EQ(host->GetComponent<Engine::Media::VideoPlayer>(), nullptr);

  // A hidden square is disposed: showing again fails and says why.
  square->Show(texture, host, [](SquareTest::EmbeddedSquare&) {});
  EXPECT_EQ(showFailed, 1);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().type, "InvalidOperationException");
  EXPECT_NE(errors.back().message.find("This ad is disposed"), std::string::npos);
  EXPECT_EQ(hidden, 1);
}

struct ManualCase {
  // Becomes the test's name through the generator at the instantiation, so it must be unique and
  // made of letters, digits or underscores.
  const char* label;
  bool loop;
  bool hides;
};

class ManualMode : public SquareFixture, public ::testing::WithParamInterface<ManualCase> {};

TEST_P(ManualMode, WithoutAutomaticSwitchingOneVideoLoopsOrEnds) {
  StartCore({"stackrush", "tinyfarm"});
  square = TakeSquare();
  // Both settings come before Show, because the player's looping flag is checked straight after
  // it.
  square->SetAutoDisplayNextCreation(false);
  square->SetLoopCreationInManualMode(GetParam().loop);
  ShowSquare();
  EXPECT_EQ(square->VideoPlayer()->isLooping(), GetParam().loop);
  if (GetParam().hides) {
    ASSERT_TRUE(RunUntil([&] { return hidden > 0; }));
    EXPECT_EQ(hideCalls, 1);
  } else {
    // Playback may start some frames after Show; waiting for it makes the seven seconds below
    // count from a running video.
    ASSERT_TRUE(RunUntil([&] { return square->VideoPlayer()->isPlaying(); }));
    Play(7.0);  // three and a half passes
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(square->VideoPlayer()->isPlaying());
  }
  // The second app stays unused in both modes: neither the end of the video nor a new pass brings
  // another creative or another impression.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(shared->Impressions(), Strings{"com.promoted.stackrush"});
}

INSTANTIATE_TEST_SUITE_P(Modes, ManualMode,
                         ::testing::Values(ManualCase{"Loops", true, false}, ManualCase{"Hides", false, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(EmbeddedSquareTest, ImpressionsWaitForTheGameWhenAutomaticImpressionsAreOff) {
  StartCore({"stackrush"});
  square = TakeSquare();
  square->SetAutoExecuteImpression(false);
  ShowSquare();
  // Fifteen frames of playback, enough for an automatic impression to show up if one were still
  // made.
  Play(0.5);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(shared->Impressions().empty());
  square->Impress();
  EXPECT_EQ(shared->Impressions(), Strings{"com.promoted.stackrush"});

  // With automatic impressions on, the manual call adds nothing.
  square->SetAutoExecuteImpression(true);
  square->Impress();
  EXPECT_EQ(shared->Impressions().size(), 1u);
}

TEST_F(EmbeddedSquareTest, ASecondTapWhileTheFirstIsProcessedIsIgnored) {
  // Behaviour 0 leaves the same video in place after a tap, so that all three taps meet the same
  // creative.
  StartCore({"stackrush", "tinyfarm"}, /*behaviourOnClick DoNothing*/ 0);
  square = TakeSquare();
  ShowSquare();
  // From here on the click target hands out unfinished tasks, which keeps the first tap in
  // progress until the test completes it.
  shared->holdClicks = true;
  square->Click();
  square->Click();
  // The second tap reaches neither the click target nor the Clicked event.
  EXPECT_EQ(shared->clicks, Strings{"com.promoted.stackrush"});
  EXPECT_EQ(clicked, 1);
  EXPECT_TRUE(square->IsClickInProgress());

  shared->heldClicks.front()->SetResult(true);
  // The end of the tap may be noticed only in a later frame, and a tap made before that would be
  // ignored as well.
  ASSERT_TRUE(RunUntil([&] { return !square->IsClickInProgress(); }));
  square->Click();
  EXPECT_EQ(shared->clicks.size(), 2u);
  EXPECT_EQ(clicked, 2);
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(shown, 1);
  // Holding is still on, so the third tap is pending too; it is completed so that none is open
  // when the core shuts down.
  shared->heldClicks.back()->SetResult(true);
}

struct ClickCase {
  const char* label;
  int behaviour;
  int shown;
  // Checked against both the Hidden event and the calls of the hide handler, which have to agree.
  int hidden;
  Strings impressions;
};

class ClickBehaviour : public SquareFixture, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickBehaviour, ATapReportsTheClickThenDoesWhatTheConfigurationSays) {
  const ClickCase& c = GetParam();
  StartCore({"stackrush", "tinyfarm"}, c.behaviour);
  square = TakeSquare();
  ShowSquare();
  // Behaviour 1 moves on during the tap, so the second video has to be ready beforehand; the other
  // cases wait too, which shows they stay put although a next one exists.
  WaitForDownloads(2);
  square->Click();
  Frame();
  EXPECT_EQ(shared->clicks, Strings{"com.promoted.stackrush"});
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(hidden, c.hidden);
  EXPECT_EQ(hideCalls, c.hidden);
  EXPECT_EQ(shared->Impressions(), c.impressions);
}

INSTANTIATE_TEST_SUITE_P(
    Behaviours, ClickBehaviour,
    ::testing::Values(ClickCase{"DoNothing", 0, 1, 0, {"com.promoted.stackrush"}},
                      ClickCase{"ShowNextVideo", 1, 2, 0, {"com.promoted.stackrush", "com.promoted.tinyfarm"}},
                      ClickCase{"Hide", 2, 1, 1, {"com.promoted.stackrush"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(EmbeddedSquareTest, ThePlainShowIsNotSupportedAndShowsNothing) {
  StartCore({"stackrush"});
  square = TakeSquare();
  // Goes through the base interface to reach the Show that takes no arguments.
  Tamrel::CrossPromo::IAd& ad = *square;
  ad.Show();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.front().type, "NotSupportedException");
  EXPECT_NE(errors.front().message.find("EmbeddedSquare"), std::string::npos);
  EXPECT_EQ(square->VideoPlayer(), nullptr);
  EXPECT_TRUE(shared->Impressions().empty());
}

TEST_F(EmbeddedSquareTest, MissingArgumentsAreNamedInOrderAndNothingIsShown) {
  StartCore({"stackrush"});
  square = TakeSquare();
  host = Engine::GameObject::Create("panel");
  const SquareTest::EmbeddedSquare::HideHandler hide = [](SquareTest::EmbeddedSquare&) {};
  struct Case {
    bool hide;
    bool host;
    bool texture;
    const char* named;
  };
  // The checks run against the order of Show's parameters: handler, then host, then texture. With
  // all three missing the handler is named, with host and texture missing the host is.
  for (const Case& c : {Case{false, false, false, "hideElementDisplayingAdHandler"}, Case{false, true, true, "hideElementDisplayingAdHandler"},
                        Case{true, false, false, "host"}, Case{true, true, false, "targetTexture"}}) {
    // Each attempt must add exactly one error of its own.
    errors.clear();
    square->Show(c.texture ? texture : nullptr, c.host ? host : nullptr, c.hide ? hide : nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().type, std::string("ArgumentNullException:") + c.named);
  }
  EXPECT_EQ(square->VideoPlayer(), nullptr);
  EXPECT_EQ(host->GetComponent<Engine::Media::VideoPlayer>(), nullptr);
  EXPECT_TRUE(shared->Impressions().empty());
}

TEST_F(EmbeddedSquareTest, ShowFromAnotherThreadStartsOnTheMainThread) {
  StartCore({"stackrush"});
  square = TakeSquare();
  host = Engine::GameObject::Create("panel");
  std::thread::id shownOn;
  // Attached by hand instead of through ShowSquare, which would itself call Show on this thread.
  square->Shown() += [&] { shownOn = std::this_thread::get_id(); };
  std::thread caller([&] { square->Show(texture, host, [](SquareTest::EmbeddedSquare&) {}); });
  caller.join();
  // After the join the call has returned, yet nothing has started: the work waits for the main
  // thread's next frame.
  EXPECT_EQ(square->VideoPlayer(), nullptr);
  Frame();
  EXPECT_EQ(shownOn, std::this_thread::get_id());
  EXPECT_NE(square->VideoPlayer(), nullptr);
  EXPECT_EQ(shared->Impressions(), Strings{"com.promoted.stackrush"});
}

}  // namespace
