// RunTimeline: watches a running game scene from outside and records what happens, frame by
// frame: missile launches, the tutorial's taps, shots, missile blasts and clumps, bar updates,
// coin bursts and the counter, the wallet display, and each level's end with its banked coins.
// A new game scene (the next level) is picked up when it appears.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/scene/SceneManager.h"

class CopterGun;
class BossCubeManager;
class LaunchButton;
class Hand;
class CoinSpawner;
class CurrencyCanvas;
class Missile;
class LevelFlow;

struct TimelineEvent {
  enum class Kind { FirstLaunch, Launch, Tap, Press, Shot, Blast, Bar, Coins, Counter, Wallet, LevelComplete };
  Kind kind = Kind::Shot;
  int frame = 0;
  double time = 0.0;
  std::string text;
  long amount = 0;  // cubes caught by a blast; the coin counter's value; coins banked at a level's end
};

const char* ToString(TimelineEvent::Kind kind);

class RunTimeline {
 public:
  struct Summary {
    int shots = 0;
    int launches = 0;
    int blasts = 0;
    int clumps = 0;
    long blastedCubes = 0;
    int taps = 0;
    int coinBursts = 0;
    std::int32_t coinCounter = 0;
    std::size_t cubes = 0;
    std::size_t standing = 0;
    std::size_t demolishedEntries = 0;
    float bar = 1.0f;
    float barRise = 0.0f;  // largest rise of the bar between two frames; 0 when it never rose
    std::string wallet;
    int levelsCompleted = 0;
    long coinsBanked = 0;
  };

  // Starts watching the running engine (every frame, in its render phase).
  explicit RunTimeline(Engine::Runtime& runtime);
  ~RunTimeline();
  RunTimeline(const RunTimeline&) = delete;
  RunTimeline& operator=(const RunTimeline&) = delete;

  // Called for each event as it is recorded.
  std::function<void(const TimelineEvent&)> onEvent;

  const std::vector<TimelineEvent>& events() const { return events_; }
  Summary summary() const;

 private:
  class BlastLog;
  void Poll();
  void Find();
  void NewScene();
  void Note(TimelineEvent::Kind kind, std::string text, long amount = 0);

  Engine::Runtime& runtime_;
  int handler_ = 0;
  std::shared_ptr<BlastLog> blastLog_;
  std::vector<TimelineEvent> events_;

  // The game's objects are looked for after each scene load (and once at the start), not in
  // every frame: a search walks every object, and a level's loading frames hold thousands.
  bool searchPending_ = true;
  Engine::Event<Engine::Scene*>::Handler loaded_;
  Engine::Ref<CopterGun> gun_;
  Engine::Ref<BossCubeManager> manager_;
  Engine::Ref<LaunchButton> button_;
  Engine::Ref<Hand> hand_;
  Engine::Ref<CoinSpawner> spawner_;
  Engine::Ref<CurrencyCanvas> wallet_;
  Engine::Ref<Missile> held_;
  Engine::Ref<LevelFlow> flow_;
  bool flowReported_ = false;
  bool heldReported_ = false;
  bool handWasOnJoystick_ = true;
  const void* lastPress_ = nullptr;
  int muzzlePlays_ = 0;
  std::size_t demolished_ = 0;
  int coinChildren_ = 0;
  std::int32_t coinAmount_ = 0;
  std::string walletText_;
  float lastBar_ = -1.0f;
  Summary totals_;
};
