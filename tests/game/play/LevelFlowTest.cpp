// Whole played levels on tiny bosses: the end of a level, banking, the end screen, the next
// level from the sequence, and a scripted player that finishes two levels.
#include <algorithm>
#include <functional>

#include "LevelTestSupport.h"
#include "PlayTestSupport.h"
#include "engine/input/ScriptedInput.h"
#include "engine/runtime/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "game/play/controls/TouchManager.h"
#include "game/play/copter/CopterGun.h"
#include "game/play/level/EndScreen.h"
#include "game/play/level/LevelFlow.h"
#include "game/play/level/PlayScenes.h"
#include "game/play/run/RunTimeline.h"
#include "game/shell/data/DataManager.h"
#include "game/shell/utility/NumberExtensions.h"
#include "kit/facade/ZelSDK.h"

using namespace PlayTest;
using Kind = TimelineEvent::Kind;

namespace {

class LevelRun : public PlayFixture {
 protected:
  LevelRun() {
    Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests();
    Engine::Random::InitState(5);
    data = folder.path() / "data";
    WriteTinySequence(data, {"first", "second"});
    PlayScenes::Register(LoadLevelSequence(data / "levels" / "sequence.json"), data,
                         LoadLevelFile(data / "levels" / "first.json"));
  }
  ~LevelRun() override { Vantorq::HyperCasual::ZelSDK::ResetClassStateForTests(); }

  LevelFlow* Flow() {
    const auto found = runtime.world().FindObjectsOfType<LevelFlow>();
    return found.empty() ? nullptr : found.front();
  }
  // Steps frames until `done` holds; false when it did not within `seconds` of game time.
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  bool Ended() {
    LevelFlow* flow = Flow();
    return flow && flow->state() == LevelFlow::State::Ended;
  }

  std::filesystem::path data;
};

TEST_F(LevelRun, FallingBelowTheThresholdEndsTheLevelAndBanksTheCoins) {
  RunTimeline timeline(runtime);
  runtime.Boot("Loading");
  ASSERT_TRUE(RunUntil([&] { return Flow() && Flow()->state() != LevelFlow::State::Playing; }, 20.0f));
  LevelFlow& flow = *Flow();
  EXPECT_LT(flow.StandingShare(), flow.completeShare);
  CopterGun* gun = flow.gun;
  ASSERT_NE(gun, nullptr);
  EXPECT_TRUE(gun->disableFire);
  EXPECT_FALSE(flow.touchManager->isActive);
  EXPECT_EQ(DataManager::Currency(), DataManager::DefaultCurrencyAmount);  // not yet: coins are still landing

  ASSERT_TRUE(RunUntil([&] { return Ended(); }, LevelFlow::kLandingDelay + 0.1f));
  const LevelFlow::Result& r = flow.result();
  EXPECT_EQ(r.levelNumber, 1);
  EXPECT_EQ(r.levelName, "first");
  EXPECT_GT(r.earned, 0);
  EXPECT_EQ(r.earned, flow.spawner->coinAmount);  // every coin of the level, the start amount being 0
  EXPECT_EQ(DataManager::Currency(), DataManager::DefaultCurrencyAmount + r.earned);
  EXPECT_EQ(r.wallet, DataManager::Currency());
  EXPECT_EQ(DataManager::CurrentLevel(), 1);
  EXPECT_EQ(DataManager::PlayerPlayCount(), 1);

  EndScreen& screen = *flow.endScreen;
  EXPECT_TRUE(screen.shown());
  EXPECT_FALSE(flow.playScreen->activeSelf());
  EXPECT_EQ(screen.title->text, "Level 1 complete");
  EXPECT_EQ(screen.coins->text, "+" + IntegerExtensions::LargeIntToString(r.earned));
  // No ad source yet: the double offer is there but cannot be taken, and pressing it banks nothing.
  EXPECT_FALSE(screen.doubleButton->interactable);
  flow.DoubleCoins();
  Frames(3);
  EXPECT_EQ(DataManager::Currency(), DataManager::DefaultCurrencyAmount + r.earned);

  Frame();
  const auto& events = timeline.events();
  const auto complete = std::count_if(events.begin(), events.end(), [](const TimelineEvent& e) { return e.kind == Kind::LevelComplete; });
  EXPECT_EQ(complete, 1);
}

TEST_F(LevelRun, NextLoadsTheFollowingLevelOfTheSequence) {
  runtime.Boot("Loading");
  ASSERT_TRUE(RunUntil([&] { return Ended(); }, 25.0f));
  const Engine::Ref<LevelFlow> old = Flow();
  // The facade answers the interstitial request (no ad) a frame later; then the scene reloads.
  old->Next();
  ASSERT_TRUE(RunUntil([&] { return !old && Flow(); }, 1.0f));
  LevelFlow& next = *Flow();
  EXPECT_EQ(next.levelName, "second");
  EXPECT_EQ(next.state(), LevelFlow::State::Playing);
  EXPECT_FALSE(next.endScreen->shown());
  // The last level repeats once the sequence is through.
  ASSERT_TRUE(RunUntil([&] { return Ended(); }, 25.0f));
  Flow()->Next();
  ASSERT_TRUE(RunUntil([&] { return Flow() && Flow()->state() == LevelFlow::State::Playing; }, 1.0f));
  EXPECT_EQ(Flow()->levelName, "second");
  EXPECT_EQ(DataManager::CurrentLevel(), 2);
  EXPECT_EQ(DataManager::PlayerPlayCount(), 2);
}

// A player made of input only: it drags across the boss now and then and taps where "Next"
// sits on the end screen; two levels are played and banked without any call into the game.
TEST_F(LevelRun, ScriptedPlayerFinishesTwoLevels) {
  RunTimeline timeline(runtime);
  runtime.Boot("Loading");
  const Engine::Vector2 next(Engine::Screen::width() / 2.0f, Engine::Screen::height() / 2.0f - 260.0f);
  Engine::ScriptedInput script;
  for (int f = 0; f < 60 * 40; f += 120) {
    script.FingerDown(f, 0, {300.0f, 1000.0f});
    for (int step = 1; step <= 10; ++step) script.FingerMove(f + 6 * step, 0, {300.0f + 50.0f * step, 1000.0f});
    script.FingerUp(f + 70, 0, {800.0f, 1000.0f});
    script.Tap(f + 90, next);
  }
  Engine::ScriptedInput::Play(std::make_shared<Engine::ScriptedInput>(script));
  auto twoDone = [&] {
    const auto& events = timeline.events();
    return std::count_if(events.begin(), events.end(), [](const TimelineEvent& e) { return e.kind == Kind::LevelComplete; }) == 2;
  };
  ASSERT_TRUE(RunUntil(twoDone, 40.0f));
  std::vector<TimelineEvent> complete;
  for (const auto& e : timeline.events())
    if (e.kind == Kind::LevelComplete) complete.push_back(e);
  EXPECT_NE(complete[0].text.find("level 1 'first'"), std::string::npos) << complete[0].text;
  EXPECT_NE(complete[1].text.find("level 2 'second'"), std::string::npos) << complete[1].text;
  const RunTimeline::Summary s = timeline.summary();
  EXPECT_EQ(s.levelsCompleted, 2);
  EXPECT_EQ(DataManager::Currency(), DataManager::DefaultCurrencyAmount + s.coinsBanked);
  EXPECT_EQ(DataManager::CurrentLevel(), 2);
}

}  // namespace

namespace {

TEST_F(LevelRun, LosingTheFocusPausesGameTimeUntilItComesBack) {
  runtime.Boot("Loading");
  Frames(10);
  runtime.SetFocused(false);
  Frame();
  EXPECT_EQ(Engine::Time::timeScale(), 0.0f);
  const float paused = Engine::Time::time();
  Frames(30);
  EXPECT_EQ(Engine::Time::time(), paused);
  runtime.SetFocused(true);
  Frames(2);
  EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
  EXPECT_GT(Engine::Time::time(), paused);
}

}  // namespace
