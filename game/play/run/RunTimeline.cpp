// The timeline's observation of the game scene; it reads the components' state and the
// missile's blast log lines, and changes nothing.
#include "game/play/run/RunTimeline.h"

#include <charconv>
#include <mutex>
#include <string_view>

#include "engine/runtime/World.h"
#include "game/play/boss/BossCube.h"
#include "game/play/boss/BossCubeManager.h"
#include "game/play/boss/ProgressBar.h"
#include "game/play/coins/CoinSpawner.h"
#include "game/play/coins/CurrencyCanvas.h"
#include "game/play/controls/Hand.h"
#include "game/play/controls/LaunchButton.h"
#include "game/play/copter/CopterGun.h"
#include "game/play/level/LevelFlow.h"
#include "game/play/missile/Missile.h"
#include "game/play/missile/Rotate.h"

namespace {

// Turns the state of a running scene into a list of events. Poll runs in each render phase,
// compares the components with the values remembered from the last poll, and passes differences to
// Note, which stores the event and then calls onEvent. Blasts arrive by another path: a log sink
// gathers them until the next poll takes them. Find fills the references after a scene load, and
// NewScene drops them with their baselines once the gun or the manager is gone. The totals run on
// across scenes, and summary joins them with the current state.
int NumberAfter(std::string_view text, std::string_view prefix) {
  int value = 0;
  if (text.starts_with(prefix)) std::from_chars(text.data() + prefix.size(), text.data() + text.size(), value);
  return value;
}

// Formats into a short text (string concatenation trips a false -Wrestrict in g++ 12 -O3).
template <class... Args>
std::string Format(const char* format, Args... args) {
  // Text past 127 characters is cut off, which a long level name can reach.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace

// Collects the three lines the missile logs at each impact.
class RunTimeline::BlastLog final : public Engine::LogSink {
 public:
  // One impact, filled field by field as its lines arrive.
  struct Blast {
    int total = 0;
    int clumps = 0;
    int left = 0;
  };
  void Write(const Engine::LogEntry& entry) override {
    // Writing and taking share done_, so both hold the lock.
    std::lock_guard lock(mutex_);
    const std::string_view m = entry.message;
    // The first line starts a fresh record, dropping a half-filled one. A message "totalCube= 42"
    // gives total 42; text without a leading number after the prefix gives 0.
    if (m.starts_with("totalCube= ")) current_ = Blast{NumberAfter(m, "totalCube= "), 0, 0};
    if (m.starts_with("stuckCubeAmount= ")) current_.clumps = NumberAfter(m, "stuckCubeAmount= ");
    // The last line completes the record. Only here does it become visible to Take, so a poll
    // between two lines never sees half a blast.
    if (m.starts_with("newTotalCubeAmount = ")) {
      current_.left = NumberAfter(m, "newTotalCubeAmount = ");
      done_.push_back(current_);
    }
  }
  // Swaps the finished list for an empty one, so each blast is handed out once; a record still
  // being filled stays in current_.
  std::vector<Blast> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
  }

 private:
  std::mutex mutex_;
  Blast current_;
  std::vector<Blast> done_;
};

const char* ToString(TimelineEvent::Kind kind) {
  switch (kind) {
    case TimelineEvent::Kind::FirstLaunch: return "first-missile";
    case TimelineEvent::Kind::Launch: return "missile";
    case TimelineEvent::Kind::Tap: return "tutorial-tap";
    case TimelineEvent::Kind::Press: return "button-press";
    case TimelineEvent::Kind::Shot: return "shot";
    case TimelineEvent::Kind::Blast: return "blast";
    case TimelineEvent::Kind::Bar: return "bar";
    case TimelineEvent::Kind::Coins: return "coin-burst";
    case TimelineEvent::Kind::Counter: return "coin-counter";
    case TimelineEvent::Kind::Wallet: return "wallet";
    case TimelineEvent::Kind::LevelComplete: return "level-complete";
  }
  // Reached only by a value outside the named kinds. The switch has no default, so a compiler can
  // warn when a new kind lacks its case.
  return "?";
}

RunTimeline::RunTimeline(Engine::Runtime& runtime)
    : runtime_(runtime), blastLog_(std::make_shared<BlastLog>()) {
  Engine::Debug::AddSink(blastLog_);
  handler_ = runtime_.AddFrameHandler(Engine::FramePhase::Render, [this] { Poll(); });
  // A load only sets the flag; the search itself waits for a poll.
  loaded_ = Engine::SceneManager::sceneLoaded() += [this](Engine::Scene*) { searchPending_ = true; };
}

// Takes back all three registrations. The frame handler and the scene callback capture this, so
// neither may outlive the object.
RunTimeline::~RunTimeline() {
  Engine::SceneManager::sceneLoaded() -= loaded_;
  runtime_.RemoveFrameHandler(handler_);
  Engine::Debug::RemoveSink(blastLog_);
}

void RunTimeline::Note(TimelineEvent::Kind kind, std::string text, long amount) {
  events_.push_back({kind, Engine::Time::frameCount(), Engine::Time::timeAsDouble(), std::move(text), amount});
  // The listener gets a reference into events_, which a later event may invalidate by growing the
  // vector; it must copy what it wants to keep.
  if (onEvent) onEvent(events_.back());
}

// The objects of the last scene are gone: forget what was counted of them.
void RunTimeline::NewScene() {
  gun_ = nullptr;
  manager_ = nullptr;
  button_ = nullptr;
  hand_ = nullptr;
  spawner_ = nullptr;
  wallet_ = nullptr;
  held_ = nullptr;
  flow_ = nullptr;
  flowReported_ = false;
  heldReported_ = false;
  // Starting from true means that a hand first seen off the joystick counts as a tap.
  handWasOnJoystick_ = true;
  lastPress_ = nullptr;
  muzzlePlays_ = 0;
  demolished_ = 0;
  // A negative value means that no fill has been read yet, so a refilled bar in the next level is
  // not taken for a rise.
  lastBar_ = -1.0f;
}

void RunTimeline::Find() {
  // The level flow and the wallet sit on root objects of the game scene, and the flow knows
  // the gun, the boss's manager and the coin spawner: a look at the roots instead of a walk
  // over every cube. Whatever is still missing is looked for in the whole world.
  if (const Engine::Scene* scene = Engine::SceneManager::GetActiveScene()) {
    for (Engine::GameObject* root : scene->GetRootGameObjects()) {
      if (!root->activeInHierarchy()) continue;
      if (!flow_) flow_ = root->GetComponent<LevelFlow>();
      if (!wallet_) wallet_ = root->GetComponent<CurrencyCanvas>();
    }
  }
  // References already set are kept; the flow only fills the gaps.
  if (LevelFlow* flow = flow_) {
    if (!gun_) gun_ = flow->gun;
    if (!manager_) manager_ = flow->manager;
    if (!spawner_) spawner_ = flow->spawner;
  }
  if (CopterGun* gun = gun_; gun && !button_) button_ = gun->launchButton;
  // Fills an empty reference with the first object found of the tag's type and leaves it empty if
  // there is none. The tag carries only the type, and a filled reference costs no world search.
  auto first = [this](auto& ref, auto tag) {
    using T = typename decltype(tag)::type;
    if (ref) return;
    const auto found = runtime_.world().FindObjectsOfType<T>();
    if (!found.empty()) ref = found.front();
  };
  first(gun_, std::type_identity<CopterGun>{});
  first(manager_, std::type_identity<BossCubeManager>{});
  first(button_, std::type_identity<LaunchButton>{});
  first(spawner_, std::type_identity<CoinSpawner>{});
  first(wallet_, std::type_identity<CurrencyCanvas>{});
  first(flow_, std::type_identity<LevelFlow>{});
  // Has to follow the searches above, since the button may have been found only there.
  if (!hand_ && button_) hand_ = button_->hand;
  if (CoinSpawner* spawner = spawner_) {
    // The spawn points are children too; only coins added later count as bursts.
    coinChildren_ = spawner->transform()->childCount();
    // Taking the present amount as the baseline keeps it from being reported as a change.
    coinAmount_ = spawner->coinAmount;
  }
}

void RunTimeline::Poll() {
  if (gun_.IsMissing() || manager_.IsMissing()) NewScene();
  if (!gun_ || !manager_) {
    // One search per load: if it finds no gun or no manager, later polls return here until another
    // load sets the flag. A flag set while the old objects still exist stays set and is used once
    // they are gone.
    if (!searchPending_) return;
    searchPending_ = false;
    Find();
    if (!gun_ || !manager_) return;
  }
  using Kind = TimelineEvent::Kind;
  CopterGun& gun = *gun_;

  // A different missile in the gun may be reported again as a launch.
  if (Missile* held = gun.missile; held != held_.get()) {
    held_ = held;
    heldReported_ = false;
  }
  // A launch is recognised by the missile's rotation being switched on; heldReported_ limits it to
  // one event while the gun keeps that missile.
  if (Missile* held = held_; held && !heldReported_ && held->rotate && held->rotate->IsRotationEnable) {
    heldReported_ = true;
    // Launches are counted across scenes, so FirstLaunch occurs once per timeline, not once per
    // level.
    const bool first = totals_.launches == 0;
    ++totals_.launches;
    const Engine::Vector3 at = gun.missileTarget;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "#%d at (%.1f, %.1f, %.1f)", totals_.launches, static_cast<double>(at.x),
                  static_cast<double>(at.y), static_cast<double>(at.z));
    Note(first ? Kind::FirstLaunch : Kind::Launch, buffer);
  }

  if (Engine::ParticleSystem* muzzle = gun.muzzleParticle) {
    // Catches up one event at a time: a play count going from 3 to 5 between polls gives two
    // shots.
    while (muzzlePlays_ < muzzle->playCount()) {
      ++muzzlePlays_;
      ++totals_.shots;
      Note(Kind::Shot, Format("#%d", totals_.shots));
    }
  }

  for (const BlastLog::Blast& blast : blastLog_->Take()) {
    ++totals_.blasts;
    totals_.clumps += blast.clumps;
    totals_.blastedCubes += blast.total;
    Note(Kind::Blast, Format("%d cubes, %d clumps, %d blasted", blast.total, blast.clumps, blast.left), blast.total);
  }

  if (Hand* hand = hand_) {
    // Only the change from joystick to no joystick counts, so a hand staying off it adds no
    // further taps.
    if (handWasOnJoystick_ && !hand->withJoystick) {
      ++totals_.taps;
      Note(Kind::Tap, Format("#%d", totals_.taps));
    }
    handWasOnJoystick_ = hand->withJoystick;
  }
  if (LaunchButton* button = button_) {
    // The address of the tween's core serves as the identity of a press and is only compared.
    // Storing null as well lets a later press be reported even if it reuses the same address.
    const void* press = button->punchTween.core().get();
    if (press && press != lastPress_) Note(Kind::Press, "launch button");
    lastPress_ = press;
  }

  BossCubeManager& manager = *manager_;
  if (manager.DemolishedCubeList.size() != demolished_) {
    demolished_ = manager.DemolishedCubeList.size();
    const auto total = manager.bossCubeList.size();
    // With 200 cubes and 50 entries the share is 0.75. An empty boss list gives 1 and avoids
    // dividing by zero.
    const float share = total == 0 ? 1.0f
                                   : (static_cast<float>(total) - static_cast<float>(demolished_)) /
                                         static_cast<float>(total);
    Note(Kind::Bar, Format("%zu/%zu caught, share %.3f", demolished_, total, static_cast<double>(share)));
  }
  if (ProgressBar* bar = manager.progressBar; bar && bar->fillImage) {
    const float fill = bar->fillImage->fillAmount();
    // Keeps the largest single rise: from 0.40 to 0.45 gives 0.05, and a falling bar changes
    // nothing.
    if (lastBar_ >= 0.0f && fill > lastBar_) totals_.barRise = std::max(totals_.barRise, fill - lastBar_);
    lastBar_ = fill;
  }

  if (CoinSpawner* spawner = spawner_) {
    const int children = spawner->transform()->childCount();
    // Growth from 3 to 13 children reports 10 coins. A drop only lowers the baseline, so the next
    // burst is measured from there.
    if (children > coinChildren_) {
      ++totals_.coinBursts;
      Note(Kind::Coins, Format("%d coins", children - coinChildren_));
    }
    coinChildren_ = children;
    if (spawner->coinAmount != coinAmount_) {
      coinAmount_ = spawner->coinAmount;
      Note(Kind::Counter, spawner->coinText ? spawner->coinText->text : std::to_string(coinAmount_), coinAmount_);
    }
  }
  // Also accepts states after Ended, so the end is still noticed if a poll misses that exact
  // state; flowReported_ keeps it to one event per scene.
  if (const LevelFlow* flow = flow_; flow && !flowReported_ && flow->state() >= LevelFlow::State::Ended) {
    flowReported_ = true;
    const LevelFlow::Result& r = flow->result();
    ++totals_.levelsCompleted;
    totals_.coinsBanked += r.earned;
    Note(Kind::LevelComplete, Format("level %d '%s', standing %.3f, %d coins banked, currency %d", r.levelNumber,
                                     r.levelName.c_str(), static_cast<double>(flow->StandingShare()), r.earned, r.wallet),
         r.earned);
  }
  // The last text survives a scene change, so a new canvas showing the same text adds no event.
  if (CurrencyCanvas* wallet = wallet_; wallet && wallet->CurrencyText && wallet->CurrencyText->text != walletText_) {
    walletText_ = wallet->CurrencyText->text;
    Note(Kind::Wallet, walletText_);
  }
}

RunTimeline::Summary RunTimeline::summary() const {
  Summary s = totals_;
  s.coinCounter = coinAmount_;
  s.wallet = walletText_;
  // A bar not yet read counts as full.
  s.bar = lastBar_ < 0.0f ? 1.0f : lastBar_;
  if (const BossCubeManager* manager = manager_) {
    s.cubes = manager->bossCubeList.size();
    s.demolishedEntries = manager->DemolishedCubeList.size();
    // Standing cubes are counted afresh from the list; empty entries and cubes with either flag
    // set are left out.
    for (const auto& cube : manager->bossCubeList)
      if (const BossCube* c = cube; c && !c->IsIntreacted && !c->Stuck) ++s.standing;
  }
  return s;
}
