// LevelAuthoring: the authoring steps of a built level, run once when the scene wakes (after
// every cube's collider is in the physics world): joint lists and the boss's cube list.
#pragma once

#include <vector>

#include "engine/Engine.h"
#include "game/play/boss/BossCubeJoint.h"
#include "game/play/boss/BossCubeManager.h"

class LevelAuthoring : public Engine::Component {
 public:
  std::vector<Engine::Ref<BossCubeJoint>> joints;
  Engine::Ref<BossCubeManager> manager;

  void Awake() override {
    for (const auto& joint : joints)
      if (BossCubeJoint* j = joint) j->FillList();
    if (BossCubeManager* m = manager) m->AddToList();
  }
};
