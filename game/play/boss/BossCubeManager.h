// BossCubeManager: the one manager of the boss; counts its cubes and the demolished ones and
// drives the demolition bar with the share still standing.
#pragma once

#include <vector>

#include "engine/Engine.h"

class BossCube;
class ProgressBar;

class BossCubeManager : public Engine::Component {
 public:
  static inline Engine::Ref<BossCubeManager> Instance;

  Engine::Ref<ProgressBar> progressBar;
  std::vector<Engine::Ref<BossCube>> bossCubeList;
  // Grows by one entry each time a cube is caught, so a cube may be listed more than once.
  std::vector<Engine::Ref<BossCube>> DemolishedCubeList;
  Engine::Ref<Engine::GameObject> boss;

  void Awake() override;

  void AddToList();
  // The enabled cubes under `root`, in hierarchy order: what AddToList lists.
  static std::vector<Engine::Ref<BossCube>> StandingCubes(Engine::GameObject& root);
  // No bar update while bossCubeList is empty: the share would be 0 / 0.
  void SetDemolitionProgress();
};
