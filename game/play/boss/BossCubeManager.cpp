// Single-instance rule, cube list and demolition share.
#include "game/play/boss/BossCubeManager.h"

#include "game/play/boss/BossCube.h"
#include "game/play/boss/ProgressBar.h"

// Keeps the first manager to wake as Instance and turns the sizes of two cube lists into the bar's
// share. AddToList has to run once boss is set, or the list stays empty and the bar is not
// updated.
void BossCubeManager::Awake() {
  if (BossCubeManager* live = Instance; live && live != this) {
    Destroy(gameObject());
    return;
  }
  Instance = this;
}

void BossCubeManager::AddToList() {
  bossCubeList.clear();
  if (Engine::GameObject* root = boss) bossCubeList = StandingCubes(*root);
}

std::vector<Engine::Ref<BossCube>> BossCubeManager::StandingCubes(Engine::GameObject& root) {
  std::vector<Engine::Ref<BossCube>> cubes;
  for (BossCube* cube : root.GetComponentsInChildren<BossCube>())
    if (cube->enabled()) cubes.emplace_back(cube);
  return cubes;
}

void BossCubeManager::SetDemolitionProgress() {
  if (bossCubeList.empty()) return;
  const auto total = static_cast<float>(bossCubeList.size());
  const auto demolished = static_cast<float>(DemolishedCubeList.size());
  // 200 listed cubes and 50 demolished entries give 0.75; repeated entries count each time.
  const float remaining = (total - demolished) / total;
  if (ProgressBar* bar = progressBar) bar->UpdateProgressBar(remaining);
}
