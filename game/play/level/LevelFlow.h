// LevelFlow: the course of one level. It watches the share of the boss still standing; once it
// falls below the level's threshold the gun and the controls stop, the coins still flying land,
// the coins earned are banked into the player's currency, the level number and play count
// advance and the end screen shows the result. There the player may double the coins with a
// rewarded ad, and "Next" loads the game scene again, for the next level, after the kit had its
// chance to show an interstitial.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Engine.h"

class BossCubeManager;
class CopterGun;
class CoinSpawner;
class TouchManager;
class EndScreen;

class LevelFlow : public Engine::Component {
 public:
  static constexpr float kLandingDelay = 2.0f;  // coins of the last bursts arrive within this
  static constexpr const char* kRewardedPlacement = "DoubleCoins";
  static constexpr const char* kInterstitialPlacement = "LevelComplete";

  enum class State { Playing, Landing, Ended, Leaving };

  struct Result {
    int levelNumber = 0;  // the level just finished, counted from 1
    std::string levelName;
    std::int32_t earned = 0;
    std::int32_t wallet = 0;  // the currency after banking
    bool doubled = false;
  };

  Engine::Ref<BossCubeManager> manager;
  Engine::Ref<CopterGun> gun;
  Engine::Ref<CoinSpawner> spawner;
  Engine::Ref<TouchManager> touchManager;
  Engine::Ref<EndScreen> endScreen;
  Engine::Ref<Engine::GameObject> playScreen;  // hidden once the result shows
  float completeShare = 0.3f;
  std::string levelName;
  std::int32_t coinStart = 0;
  std::string nextScene = "Game";

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The share of the boss still standing, as the demolition bar shows it; 1 for no cubes.
  float StandingShare() const;
  // The end screen's buttons.
  void DoubleCoins();
  void Next();

  State state() const { return state_; }
  const Result& result() const { return result_; }

 private:
  void Finish();
  Engine::Routine LandAndBank();
  Engine::Routine LeaveRoutine();
  void Bank(std::int32_t coins);

  State state_ = State::Playing;
  Result result_;
  bool adOver_ = false;
  Engine::Event<>::Handler rewardToken_;
  Engine::Event<>::Handler closeToken_;
  Engine::Event<>::Handler failToken_;
};
