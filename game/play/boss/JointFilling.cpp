// One index over the cube colliders, one query per joint.
#include "game/play/boss/JointFilling.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/runtime/World.h"
#include "game/play/boss/BossCube.h"
#include "game/play/boss/BoxOverlapIndex.h"

namespace {

// Ties a collider to the cube on its object, so that a number found by the index leads back to the
// cube to list.
struct CubeCollider {
  const Engine::Collider* collider;
  BossCube* cube;
};

// What the physics queries would see: enabled colliders on the cube layer, on a cube's object.
std::vector<CubeCollider> CubeColliders(int layer) {
  std::vector<CubeCollider> out;
  for (BossCube* cube : Engine::Runtime::Current().world().FindObjectsOfType<BossCube>()) {
    if (cube->gameObject()->layer() != layer) continue;
    // One entry per enabled collider: a cube with two of them is in here twice, and a joint
    // touching both lists it twice.
    for (const Engine::Collider* collider : cube->gameObject()->GetComponents<Engine::Collider>())
      if (collider->isActiveAndEnabled()) out.push_back({collider, cube});
  }
  // Queries list colliders in creation order.
  std::sort(out.begin(), out.end(),
            [](const CubeCollider& a, const CubeCollider& b) { return a.collider->serial() < b.collider->serial(); });
  return out;
}

}  // namespace

JointFilling FillJointLists(const std::vector<Engine::Ref<BossCubeJoint>>& joints) {
  JointFilling result;
  // Clearing comes before the layer check, so a missing layer leaves the joints with empty lists
  // instead of stale ones.
  for (const auto& joint : joints)
    if (BossCubeJoint* j = joint) j->JointedCubeList.clear();
  const int layer = Engine::LayerMask::NameToLayer(BossCubeJoint::kCubeLayerName);
  if (layer < 0) {
    Engine::Debug::LogWarning("BossCubeJoint: no layer named CubeMask");
    return result;
  }

  const std::vector<CubeCollider> cubes = CubeColliders(layer);
  std::vector<Engine::Bounds> boxes;
  boxes.reserve(cubes.size());
  // Box number i must stay the collider at cubes[i], since the query results below are used as
  // positions in `cubes`.
  for (const CubeCollider& c : cubes) boxes.push_back(c.collider->bounds());
  BoxOverlapIndex index(boxes);
  result.cubeColliders = cubes.size();

  for (const auto& joint : joints) {
    BossCubeJoint* j = joint;
    if (!j) continue;
    // The size is a full width, so it is halved; the absolute value turns a size of -4 into a half
    // width of 2.
    const Engine::Bounds box{j->transform()->position() + j->centerOffset, glm::abs(j->size * 0.5f)};
    // Numbers come back ascending and `cubes` is sorted by serial, which gives each list its
    // creation order.
    for (std::uint32_t id : index.Query(box)) j->JointedCubeList.emplace_back(cubes[id].cube);
    result.listed += j->JointedCubeList.size();
    ++result.joints;
  }
  result.candidates = index.candidates();
  return result;
}
