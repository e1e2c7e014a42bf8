// The joint's authoring query.
#include "game/play/boss/BossCubeJoint.h"

#include "engine/physics/Physics.h"
#include "game/play/boss/BossCube.h"

// Rebuilds the joint's list from a physics overlap query on the cube layer. The list is cleared
// first, so an unknown layer leaves it empty.
void BossCubeJoint::FillList() {
  JointedCubeList.clear();
  const int layer = Engine::LayerMask::NameToLayer(kCubeLayerName);
  if (layer < 0) {
    Engine::Debug::LogWarning("BossCubeJoint: no layer named CubeMask", this);
    return;
  }
  // The query takes half extents, and neither they nor centerOffset turn with the joint.
  const auto found = Engine::Physics::OverlapBox(transform()->position() + centerOffset, size * 0.5f,
                                                 Engine::IdentityRotation(), 1u << layer);
  for (Engine::Collider* collider : found)
    if (BossCube* cube = collider->GetComponent<BossCube>()) JointedCubeList.emplace_back(cube);
}
