// The end of a level: stop, land the coins, bank them, show the result, go on.
#include "game/play/level/LevelFlow.h"

#include <algorithm>
#include <limits>

#include "engine/path/SplineFollower.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/play/boss/BossCubeManager.h"
#include "game/play/coins/CoinSpawner.h"
#include "game/play/controls/TouchManager.h"
#include "game/play/copter/CopterGun.h"
#include "game/play/level/EndScreen.h"
#include "game/shell/data/DataManager.h"
#include "kit/facade/ZelSDK.h"

using Vantorq::HyperCasual::ZelSDK;

namespace {

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and is then clamped:
// 2147483600 + 100 gives 2147483647 instead of wrapping to a negative amount.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  const auto sum = static_cast<std::int64_t>(a) + b;
  if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

}  // namespace

void LevelFlow::Start() {
  if (EndScreen* screen = endScreen) {
    const Engine::Ref<LevelFlow> me(this);
    if (Engine::UI::Button* b = screen->doubleButton) b->onClick += [me] {
      if (me) me->DoubleCoins();
    };
    if (Engine::UI::Button* b = screen->nextButton) b->onClick += [me] {
      if (me) me->Next();
    };
  }
}

void LevelFlow::OnDestroy() {
  // These events are static and outlive the component, so its handlers have to be taken off here.
  ZelSDK::VideoSuccessEvent -= rewardToken_;
  ZelSDK::InterstitialCloseEvent -= closeToken_;
  ZelSDK::InterstitialFailEvent -= failToken_;
}

// Counts entries, not distinct cubes: 200 listed cubes with 150 demolished entries give 0.25.
// Without a manager or cubes the result is 1, so an empty boss does not count as beaten.
float LevelFlow::StandingShare() const {
  const BossCubeManager* m = manager;
  if (!m || m->bossCubeList.empty()) return 1.0f;
  const auto total = static_cast<float>(m->bossCubeList.size());
  // The demolished list may name a cube more than once (the bar counts entries), so the share
  // stops at nothing left rather than going below it.
  return std::max(0.0f, (total - static_cast<float>(m->DemolishedCubeList.size())) / total);
}

void LevelFlow::Update() {
  // The comparison is strict: with 10 cubes and a threshold of 0.3, seven entries give exactly 0.3
  // and play goes on; the eighth ends it.
  if (state_ == State::Playing && StandingShare() < completeShare) Finish();
}

void LevelFlow::Finish() {
  // Leaving Playing first keeps the next Update from finishing the level a second time.
  state_ = State::Landing;
  // Play is over: no more shots, no flight, no steering. Missiles in the air still land.
  if (CopterGun* g = gun) {
    g->disableFire = true;
    g->SetEnabled(false);
    if (Engine::SplineFollower* path = g->copterSpline) path->SetEnabled(false);
  }
  if (TouchManager* touches = touchManager) touches->isActive = false;
  StartCoroutine(LandAndBank());
}

Engine::Routine LevelFlow::LandAndBank() {
  co_await Engine::WaitForSeconds(kLandingDelay);
  // The spawner is read only after the delay, so coins that arrive during it still count. A total
  // of 130 with a start of 50 earns 80; a total below the start earns 0.
  const CoinSpawner* coins = spawner;
  const std::int32_t earned = coins ? std::max(0, SaturatingAdd(coins->coinAmount, -coinStart)) : 0;
  // Has to be read before the stored level advances: the stored number counts from 0, the shown
  // one from 1.
  result_.levelNumber = DataManager::CurrentLevel() + 1;
  result_.levelName = levelName;
  result_.earned = earned;
  Bank(earned);
  DataManager::SetCurrentLevel(DataManager::CurrentLevel() + 1);
  DataManager::SetPlayerPlayCount(DataManager::PlayerPlayCount() + 1);
  if (Engine::GameObject* play = playScreen) play->SetActive(false);
  if (EndScreen* screen = endScreen) screen->Show(result_.levelNumber, earned, ZelSDK::IsRewardedReady(kRewardedPlacement, true));
  // DoubleCoins and Next do nothing until this state is set, which happens after the coins are
  // banked and the result is complete.
  state_ = State::Ended;
}

void LevelFlow::Bank(std::int32_t coins) {
  DataManager::SetCurrency(SaturatingAdd(DataManager::Currency(), coins));
  result_.wallet = DataManager::Currency();
}

void LevelFlow::DoubleCoins() {
  if (state_ != State::Ended || result_.doubled || !ZelSDK::IsRewardedReady(kRewardedPlacement, true)) return;
  // Drops the handler of an earlier press whose video brought no reward, so that presses do not
  // pile up handlers.
  ZelSDK::VideoSuccessEvent -= rewardToken_;
  const Engine::Ref<LevelFlow> me(this);
  rewardToken_ = ZelSDK::VideoSuccessEvent += [me] {
    if (!me || me->result_.doubled) return;
    // Set before banking, so a repeated event pays nothing more. With 80 earned, another 80 is
    // banked and 160 is shown.
    me->result_.doubled = true;
    me->Bank(me->result_.earned);
    if (EndScreen* screen = me->endScreen) screen->ShowDoubled(SaturatingAdd(me->result_.earned, me->result_.earned));
  };
  ZelSDK::ShowRewarded(kRewardedPlacement);
}

void LevelFlow::Next() {
  if (state_ != State::Ended) return;
  // A second press finds Leaving and cannot start another routine.
  state_ = State::Leaving;
  StartCoroutine(LeaveRoutine());
}

Engine::Routine LevelFlow::LeaveRoutine() {
  // The kit paces interstitials itself; it answers a show with a close or a failure.
  if (ZelSDK::Instance()) {
    // The flag is cleared and both handlers are added before the show, so an answer raised during
    // that call is not lost.
    adOver_ = false;
    const Engine::Ref<LevelFlow> me(this);
    auto over = [me] {
      if (me) me->adOver_ = true;
    };
    closeToken_ = ZelSDK::InterstitialCloseEvent += over;
    failToken_ = ZelSDK::InterstitialFailEvent += over;
    ZelSDK::ShowInterstitial(kInterstitialPlacement);
    auto answered = [this] { return adOver_; };
    co_await Engine::WaitUntil(answered);
    ZelSDK::InterstitialCloseEvent -= closeToken_;
    ZelSDK::InterstitialFailEvent -= failToken_;
  }
  Engine::SceneManager::LoadScene(nextScene);
}
