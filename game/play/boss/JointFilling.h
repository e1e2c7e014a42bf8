// JointFilling: fills the cube lists of many BossCubeJoints in one pass. Each joint gets the
// same cubes, in the same order, as its own FillList would give it, but the work grows with the
// cubes found instead of with every joint's query meeting every other joint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "game/play/boss/BossCubeJoint.h"

struct JointFilling {
  std::size_t joints = 0;        // joints filled
  std::size_t cubeColliders = 0;  // cube colliders on the cube layer that were indexed
  std::uint64_t candidates = 0;   // cube colliders looked at, summed over the joints
  std::size_t listed = 0;         // entries written to the joint lists in all
};

// Rebuilds JointedCubeList of every joint given (missing ones are skipped) from the enabled
// colliders on the "CubeMask" layer whose object carries a BossCube, in collider creation order.
JointFilling FillJointLists(const std::vector<Engine::Ref<BossCubeJoint>>& joints);
