// BossCubeJoint: a volume that ties the cubes inside it together, so that a missile blast
// reaching the volume also loosens them. FillList is the authoring step that finds them.
#pragma once

#include <vector>

#include "engine/Engine.h"

class BossCube;

class BossCubeJoint final : public Engine::Component {
 public:
  static constexpr const char* kCubeLayerName = "CubeMask";

  std::vector<Engine::Ref<BossCube>> JointedCubeList;
  Engine::Vector3 centerOffset{0.0f};
  Engine::Vector3 size{1.0f};

  // Rebuilds JointedCubeList from the cube colliders inside the joint's box.
  void FillList();
};
