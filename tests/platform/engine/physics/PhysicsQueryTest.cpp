// Queries: layers and masks, triggers, result order, same-frame changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace Engine;

namespace {

// Checks what rays, sweeps and overlap tests report about boxes and spheres placed by each test. A
// test builds its colliders, sometimes runs a step, then queries the Physics statics and compares
// names, distances or counts. Several tests query again after a move, rescale or removal with no
// step in between, so there the answer must reflect the change at once. Layer names are set
// through LayerMask statics, and the masks built from them choose which colliders a query may
// return.
class PhysicsQuery : public PhysicsTest::Fixture {};

// Keeps the order of the input, so comparing the result with a list checks the order of the hits
// as well as which ones they are.
std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
  std::vector<std::string> out;
  for (Collider* c : colliders) out.push_back(c->gameObject()->name());
  return out;
}

// Unknown names give -1 and a number beyond the layers gives an empty name. GetMask leaves out
// names it does not know, so the mask below is just bits 9 and 4, 512 + 16 = 528.
TEST(PhysicsLayers, BuiltInNamesMasksAndCustomLayers) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
  EXPECT_EQ(LayerMask::LayerToName(5), "UI");
  EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  LayerMask::SetLayerName(9, "CubeMask");
  EXPECT_EQ(LayerMask::NameToLayer("CubeMask"), 9);
  EXPECT_EQ(LayerMask::GetMask({"CubeMask", "Water", "NoSuchLayer"}), (1u << 9) | (1u << 4));
  EXPECT_FALSE(LayerMask(LayerMask::kDefaultRaycastLayers).Contains(2));
}

TEST_F(PhysicsQuery, RaycastFindsNearestHitWithPointNormalAndDistance) {
  Box("Near", {0.0f, 0.0f, 5.0f});
  Box("Far", {0.0f, 0.0f, 9.0f});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3::zero, Vec3::forward, hit, 100.0f));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Near");
  // The box is one unit deep and centred at z = 5, so its near face is at 4.5; the ray of length 4
  // further down ends half a unit short of it.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  EXPECT_EQ(hit.transform, hit.collider->transform());
  EXPECT_FALSE(Physics::Raycast(Vec3::zero, Vec3::forward, hit, 4.0f));
  EXPECT_FALSE(Physics::Raycast(Vec3::zero, Vec3::zero, hit));  // no direction, no hit

  const std::vector<RaycastHit> all = Physics::RaycastAll(Vec3::zero, Vec3::forward);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider->gameObject()->name(), "Near");
  EXPECT_EQ(all[1].collider->gameObject()->name(), "Far");
}

// Three boxes stand in line with the ray: Ignored at z = 1.5, Plain at 3 and Cube at 6. The mask
// alone decides which is the nearest one allowed, so every mask gives a different answer.
TEST_F(PhysicsQuery, MasksSelectLayersAndDefaultSkipsIgnoreRaycast) {
  LayerMask::SetLayerName(9, "CubeMask");
  GameObject* plain = Box("Plain", {0.0f, 0.0f, 3.0f});
  GameObject* cube = Box("Cube", {0.0f, 0.0f, 6.0f});
  cube->SetLayer(LayerMask::NameToLayer("CubeMask"));
  GameObject* ignored = Box("Ignored", {0.0f, 0.0f, 1.5f}, Vector3(0.5f));
  ignored->SetLayer(LayerMask::NameToLayer("Ignore Raycast"));

  struct Case {
    std::uint32_t mask;
    // Null means that the ray must hit nothing, as with the empty mask.
    const char* expected;
  };
  const std::vector<Case> cases = {
      {LayerMask::kDefaultRaycastLayers, "Plain"},
      {LayerMask::GetMask({"CubeMask"}), "Cube"},
      {LayerMask::kAllLayers, "Ignored"},
      {0u, nullptr},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool found = Physics::Raycast(Vec3::zero, Vec3::forward, hit, 100.0f, c.mask);
    ASSERT_EQ(found, c.expected != nullptr) << c.mask;
    if (found) {
      EXPECT_EQ(hit.collider->gameObject()->name(), c.expected);
    }
  }
  // The sphere spans z = 1 to 7 and touches all three boxes, so only the mask can narrow the
  // result to Cube.
  EXPECT_EQ(Names(Physics::OverlapSphere({0.0f, 0.0f, 4.0f}, 3.0f, LayerMask::GetMask({"CubeMask"}))),
            std::vector<std::string>{"Cube"});
  (void)plain;
}

TEST_F(PhysicsQuery, OverlapsReturnCollidersInCreationOrderIncludingTriggers) {
  // Created in an order that differs from their positions.
  Box("C", {2.0f, 0.0f, 0.0f});
  Box("A", {-2.0f, 0.0f, 0.0f});
  GameObject* trigger = Box("Trigger", {0.0f, 0.0f, 0.0f});
  trigger->GetComponent<BoxCollider>()->SetIsTrigger(true);
  GameObject* ball = GameObject::Create("Ball");
  ball->transform()->SetPosition({0.0f, 2.0f, 0.0f});
  ball->AddComponent<SphereCollider>();
  Box("Outside", {10.0f, 0.0f, 0.0f});

  const std::vector<std::string> expected{"C", "A", "Trigger", "Ball"};
  EXPECT_EQ(Names(Physics::OverlapSphere(Vec3::zero, 2.0f)), expected);
  // The second argument is half the size: Ball's lowest point is at y = 1.5, which a box reaching
  // up to 2 touches and one reaching up to 1 would not.
  EXPECT_EQ(Names(Physics::OverlapBox(Vec3::zero, {2.0f, 2.0f, 0.5f})), expected);
  // Exact tests, not boxes: a corner just outside the sphere's radius is not a hit.
  EXPECT_TRUE(Physics::OverlapSphere({3.0f, 1.0f, 1.0f}, 0.85f).empty());
  // The corner of C nearest to the centre is (2.5, 0.5, 0.5), half a unit away on each axis:
  // sqrt(0.75) = 0.866, between the two radii.
  EXPECT_EQ(Names(Physics::OverlapSphere({3.0f, 1.0f, 1.0f}, 0.9f)), std::vector<std::string>{"C"});
  // A box turned 45 degrees reaches further along its diagonals, and no further elsewhere.
  const Quaternion turned = Euler(0.0f, 45.0f, 0.0f);
  // C ends at z = 0.5. Unturned, the query box reaches down to 1.15 - 0.5 = 0.65 and misses;
  // turned, its corner reaches 1.15 - 0.707 = 0.443 and hits.
  EXPECT_EQ(Names(Physics::OverlapBox({2.0f, 0.0f, 1.15f}, Vector3(0.5f), turned)), std::vector<std::string>{"C"});
  EXPECT_TRUE(Physics::OverlapBox({2.0f, 0.0f, 1.15f}, Vector3(0.5f)).empty());
  // Here the bounds of the turned box do overlap C, as 3.1 - 0.707 = 2.393 is below 2.5. But the
  // corner of C lies 0.85 away, straight out from a face that is only 0.5 from the centre.
  EXPECT_TRUE(Physics::OverlapBox({3.1f, 0.0f, 1.1f}, Vector3(0.5f), turned).empty());

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0.0f, 5.0f, 0.0f}, Vec3::down, hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Ball");
  ASSERT_TRUE(Physics::Raycast({0.0f, 2.0f, -5.0f}, Vec3::forward, hit, 10.0f));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Ball");
  // At this height the ray passes under Ball and between A and C, so the trigger is the one thing
  // in its way: rays report triggers too.
  ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f, -5.0f}, Vec3::forward, hit, 10.0f));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Trigger");
}

// The single step puts the box into the world; everything after it must show in queries without
// another step.
TEST_F(PhysicsQuery, QueriesSeeSameFrameMovesCreationsAndDestructions) {
  GameObject* mover = Box("Mover", {0.0f, 0.0f, 0.0f});
  Steps(1);
  ASSERT_EQ(Physics::OverlapSphere(Vec3::zero, 0.5f).size(), 1u);

  mover->transform()->SetPosition({20.0f, 0.0f, 0.0f});
  EXPECT_TRUE(Physics::OverlapSphere(Vec3::zero, 0.5f).empty());
  EXPECT_EQ(Physics::OverlapSphere({20.0f, 0.0f, 0.0f}, 0.5f).size(), 1u);
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast({20.0f, 5.0f, 0.0f}, Vec3::down, hit));

  mover->transform()->SetLocalScale({4.0f, 1.0f, 1.0f});
  // Four units wide, the box now spans x = 18 to 22 and contains this sphere; before the rescale
  // it ended at 20.5.
  EXPECT_EQ(Physics::OverlapSphere({21.8f, 0.0f, 0.0f}, 0.1f).size(), 1u);

  GameObject* fresh = Box("Fresh", {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(Physics::OverlapSphere(Vec3::zero, 0.5f).size(), 1u);
  Object::DestroyImmediate(fresh);
  EXPECT_TRUE(Physics::OverlapSphere(Vec3::zero, 0.5f).empty());

  // Switching off the collider alone is enough, though its object stays active.
  mover->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast({20.0f, 5.0f, 0.0f}, Vec3::down, hit));
}

// Colliders learn of moves through their transforms' change reports: a moved ancestor moves
// them too, and one moved and destroyed in the same frame leaves nothing behind.
TEST_F(PhysicsQuery, CollidersFollowMovedAncestorsAndLeaveWhenDestroyedAfterAMove) {
  GameObject* root = GameObject::Create("Root");
  GameObject* middle = GameObject::Create("Middle");
  middle->transform()->SetParent(root->transform(), false);
  Box("Leaf", {0.0f, 0.0f, 0.0f}, Vector3(1.0f), middle->transform());
  GameObject* doomed = Box("Doomed", {5.0f, 0.0f, 0.0f});
  Steps(1);
  // Only the root moves. Leaf hangs two levels below it, so its collider has to learn of the move
  // through Middle.
  root->transform()->SetPosition({0.0f, 0.0f, 10.0f});
  Steps(1);
  EXPECT_TRUE(Physics::OverlapSphere(Vec3::zero, 0.4f).empty());
  ASSERT_EQ(Physics::OverlapSphere({0.0f, 0.0f, 10.0f}, 0.4f).size(), 1u);

  doomed->transform()->SetPosition({5.0f, 3.0f, 0.0f});
  // Destroyed while its move is still waiting for a step. Both the new and the old place are
  // checked, so neither a late update nor a stale entry can remain.
  Object::DestroyImmediate(doomed);
  Steps(1);
  EXPECT_TRUE(Physics::OverlapSphere({5.0f, 3.0f, 0.0f}, 0.4f).empty());
  EXPECT_TRUE(Physics::OverlapSphere({5.0f, 0.0f, 0.0f}, 0.4f).empty());
}

TEST_F(PhysicsQuery, SphereCastHitsTheFirstColliderInItsPath) {
  Box("Wall", {0.0f, 0.0f, 10.0f});
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast({0.8f, 0.0f, 0.0f}, 0.5f, Vec3::forward, hit, 50.0f));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Wall");
  // With the centre 0.3 beside the edge, the sphere touches when its centre is sqrt(0.25 - 0.09) =
  // 0.4 before the face at 9.5, hence 9.1. Started at x = 1.2, it passes 0.7 from the edge, more
  // than its radius.
  EXPECT_NEAR(hit.distance, 9.1f, 0.05f);  // touches the box edge 0.3 to the side of its centre
  EXPECT_FALSE(Physics::SphereCast({1.2f, 0.0f, 0.0f}, 0.5f, Vec3::forward, hit, 50.0f));
}

}  // namespace
