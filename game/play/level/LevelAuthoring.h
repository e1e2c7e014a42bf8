// LevelAuthoring: the authoring steps of a built level, run once when the scene wakes (after
// every cube's collider is in the physics world): joint lists and the boss's cube list.
#pragma once

#include <vector>

#include "engine/Engine.h"
#include "game/play/boss/BossCubeJoint.h"
#include "game/play/boss/BossCubeManager.h"
#include "game/play/boss/JointFilling.h"

class LevelAuthoring : public Engine::Component {
 public:
  std::vector<Engine::Ref<BossCubeJoint>> joints;
  Engine::Ref<BossCubeManager> manager;
  // Set when the steps already ran behind the loading bar: the joints' lists are filled and
  // this is the manager's cube list.
  bool authored = false;
  std::vector<Engine::Ref<BossCube>> cubes;

  void Awake() override {
    if (authored) {
      if (BossCubeManager* m = manager) m->bossCubeList = std::move(cubes);
      return;
    }
    FillJointLists(joints);  // all joints in one pass: the same lists as FillList on each
    if (BossCubeManager* m = manager) m->AddToList();
  }
};
