// Bodies: gravity, rest and sleep, kinematic bodies, forces, explosions, compounds, determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace Engine;

namespace {

class PhysicsBody : public PhysicsTest::Fixture {};

// How a game drops a crate on the floor: a static ground box, a box with a Rigidbody above it.
TEST_F(PhysicsBody, BoxFallsOntoGroundAndComesToRest) {
  Ground();
  Rigidbody* crate = FallingBox("Crate", {0.0f, 3.0f, 0.0f});

  Steps(10);
  const float afterTenSteps = crate->transform()->position().y;
  EXPECT_LT(afterTenSteps, 3.0f);
  EXPECT_LT(crate->velocity().y, 0.0f);

  Steps(100);  // two seconds: long since landed
  EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.03f);
  EXPECT_NEAR(crate->velocity().y, 0.0f, 0.05f);
}

TEST_F(PhysicsBody, RestingBodySleepsAndWakesUp) {
  Ground();
  Rigidbody* crate = FallingBox("Crate", {0.0f, 0.6f, 0.0f});
  EXPECT_FALSE(crate->IsSleeping());
  Steps(250);
  ASSERT_TRUE(crate->IsSleeping());
  const Vector3 resting = crate->transform()->position();

  crate->WakeUp();
  EXPECT_FALSE(crate->IsSleeping());
  crate->AddForce({0.0f, 8.0f, 0.0f}, ForceMode::VelocityChange);
  Steps(5);
  EXPECT_GT(crate->transform()->position().y, resting.y + 0.3f);
}

TEST_F(PhysicsBody, SleepPutsBodyToSleepAtOnce) {
  Rigidbody* crate = FallingBox("Crate", {0.0f, 10.0f, 0.0f});
  Steps(2);
  crate->Sleep();
  EXPECT_TRUE(crate->IsSleeping());
  const float y = crate->transform()->position().y;
  Steps(5);
  EXPECT_FLOAT_EQ(crate->transform()->position().y, y);
}

TEST_F(PhysicsBody, KinematicBodyFollowsItsTransformAndDoesNotFall) {
  Rigidbody* platform = FallingBox("Platform", {0.0f, 5.0f, 0.0f});
  platform->SetIsKinematic(true);
  Steps(20);
  EXPECT_FLOAT_EQ(platform->transform()->position().y, 5.0f);

  platform->transform()->SetPosition({2.0f, 5.0f, 0.0f});
  Steps(1);
  EXPECT_FLOAT_EQ(platform->transform()->position().x, 2.0f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({2.0f, 10.0f, 0.0f}, Vec3::down, hit));
  EXPECT_EQ(hit.rigidbody, platform);
  EXPECT_NEAR(hit.point.y, 5.5f, 1e-3f);
}

TEST_F(PhysicsBody, BodyAddedToExistingColliderUsesItAsItsOnlyShape) {
  Ground();
  GameObject* slab = Box("Slab", {0.0f, 2.0f, 0.0f}, {1.0f, 0.5f, 1.0f});
  Steps(1);
  Rigidbody* body = slab->AddComponent<Rigidbody>();
  Steps(150);
  // The half-high slab rests with its centre at 0.25; a second, unit-sized shape would hold it at 0.5.
  EXPECT_NEAR(slab->transform()->position().y, 0.25f, 0.03f);
  EXPECT_EQ(slab->GetComponent<BoxCollider>()->attachedRigidbody(), body);
}

TEST_F(PhysicsBody, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float mass;
    float expectedVelocity;  // after one step from rest, no gravity, force 10 along X
  };
  const std::vector<Case> cases = {
      {ForceMode::Force, 2.0f, 10.0f / 2.0f * kStep},
      {ForceMode::Acceleration, 2.0f, 10.0f * kStep},
      {ForceMode::Impulse, 2.0f, 10.0f / 2.0f},
      {ForceMode::VelocityChange, 2.0f, 10.0f},
  };
  for (const Case& c : cases) {
    Rigidbody* body = FallingBox("Body", {0.0f, 0.0f, 0.0f});
    body->SetUseGravity(false);
    body->SetMass(c.mass);
    body->SetAngularDrag(0.0f);
    body->AddForce({10.0f, 0.0f, 0.0f}, c.mode);
    Steps(1);
    EXPECT_NEAR(body->velocity().x, c.expectedVelocity, 1e-4f) << static_cast<int>(c.mode);
    Object::DestroyImmediate(body->gameObject());
  }
}

TEST_F(PhysicsBody, ExplosionDirectionAndFalloff) {
  struct Case {
    const char* what;
    Vector3 bodyAt;
    float radius;
    float upwards;
    float expectedSpeed;  // force 10 as VelocityChange
    Vector3 expectedDirection;
  };
  // A unit sphere collider (radius 0.5): distance is measured to its surface.
  const std::vector<Case> cases = {
      {"inside the radius", {3.5f, 0.0f, 0.0f}, 6.0f, 0.0f, 10.0f * (1.0f - 3.0f / 6.0f), {1.0f, 0.0f, 0.0f}},
      {"at the edge", {6.5f, 0.0f, 0.0f}, 6.0f, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f}},
      {"outside", {8.0f, 0.0f, 0.0f}, 6.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
      {"no fall-off with radius 0", {20.5f, 0.0f, 0.0f}, 0.0f, 0.0f, 10.0f, {1.0f, 0.0f, 0.0f}},
      {"upwards modifier tilts up", {2.5f, 0.0f, 0.0f}, 4.0f, 2.5f, 10.0f * (1.0f - 2.0f / 4.0f),
       glm::normalize(Vector3(2.5f, 2.5f, 0.0f))},
      {"touching the centre", {0.3f, 0.0f, 0.0f}, 4.0f, 0.0f, 10.0f, {1.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("Body");
    go->transform()->SetPosition(c.bodyAt);
    go->AddComponent<SphereCollider>();
    Rigidbody* body = go->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->AddExplosionForce(10.0f, Vec3::zero, c.radius, c.upwards, ForceMode::VelocityChange);
    const Vector3 v = body->velocity();
    EXPECT_NEAR(glm::length(v), c.expectedSpeed, 1e-3f) << c.what;
    if (c.expectedSpeed > 0.0f) {
      EXPECT_NEAR(glm::dot(glm::normalize(v), c.expectedDirection), 1.0f, 1e-4f) << c.what;
    }
    Object::DestroyImmediate(go);
  }
}

TEST_F(PhysicsBody, CompoundBodyFallsAsOneRigidPiece) {
  Ground();
  GameObject* container = GameObject::Create("Container");
  container->transform()->SetPosition({0.0f, 4.0f, 0.0f});
  GameObject* left = Box("Left", {-1.0f, 4.0f, 0.0f}, Vector3(1.0f), container->transform());
  GameObject* right = Box("Right", {1.0f, 4.5f, 0.0f}, Vector3(1.0f), container->transform());
  left->transform()->SetPosition({-1.0f, 4.0f, 0.0f});
  right->transform()->SetPosition({1.0f, 4.0f, 0.0f});
  Rigidbody* body = container->AddComponent<Rigidbody>();

  Steps(150);
  EXPECT_EQ(left->GetComponent<BoxCollider>()->attachedRigidbody(), body);
  EXPECT_NEAR(left->transform()->position().y, 0.5f, 0.03f);
  EXPECT_NEAR(right->transform()->position().y, 0.5f, 0.03f);
  EXPECT_NEAR(glm::distance(left->transform()->position(), right->transform()->position()), 2.0f, 1e-3f);
  // One body: exactly the two boxes are its shape, none was added for the empty container.
  EXPECT_EQ(Physics::OverlapBox({0.0f, 0.5f, 0.0f}, {3.0f, 0.4f, 1.0f}).size(), 2u);
}

// Bodies below a falling body: a simulated one keeps its own pose even when its body was made
// first (and so is written first), a kinematic one with a trigger goes where its parent takes it.
TEST_F(PhysicsBody, BodiesBelowAFallingBodyKeepOrFollowTheirPlace) {
  Ground();
  GameObject* parent = Box("Parent", {0.0f, 5.0f, 0.0f});
  GameObject* child = Box("Child", {4.0f, 8.0f, 0.0f}, Vector3(1.0f), parent->transform());
  Rigidbody* childBody = child->AddComponent<Rigidbody>();
  parent->AddComponent<Rigidbody>();
  GameObject* rider = GameObject::Create("Rider");
  rider->transform()->SetParent(parent->transform(), false);
  rider->transform()->SetLocalPosition({-4.0f, 0.0f, 0.0f});
  rider->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* sensor = rider->AddComponent<SphereCollider>();
  sensor->SetIsTrigger(true);
  Steps(30);  // both falling
  EXPECT_NEAR(glm::distance(child->transform()->position(), childBody->position()), 0.0f, 1e-4f);
  Steps(120);
  EXPECT_NEAR(child->transform()->position().y, 0.5f, 0.05f);
  const Vector3 riderAt = rider->transform()->position();
  EXPECT_NEAR(riderAt.y, 0.5f, 0.05f);
  const std::vector<Collider*> found = Physics::OverlapSphere(riderAt, 0.1f);
  EXPECT_NE(std::find(found.begin(), found.end(), sensor), found.end());
}

// Drag slows a body by 1 / (1 + drag * dt) per step, also when the step length changes after
// the body was made.
TEST_F(PhysicsBody, DragFollowsTheFixedStepLength) {
  Rigidbody* body = FallingBox("Sliding", {0.0f, 10.0f, 0.0f});
  body->SetUseGravity(false);
  body->SetDrag(1.0f);
  body->SetVelocity({10.0f, 0.0f, 0.0f});
  Steps(1);
  const float start = body->velocity().x;
  Time::SetFixedDeltaTime(0.01f);
  Frames(100, 0.01f);
  EXPECT_NEAR(body->velocity().x, start * std::pow(1.0f / 1.01f, 100.0f), 0.003f);
}

TEST_F(PhysicsBody, ReparentingColliderUnderBodyMovesItIntoThatBody) {
  Rigidbody* body = FallingBox("Body", {0.0f, 10.0f, 0.0f});
  GameObject* loose = Box("Loose", {3.0f, 10.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(loose->GetComponent<Collider>()->attachedRigidbody(), nullptr);

  loose->transform()->SetParent(body->transform(), true);
  Steps(10);
  EXPECT_EQ(loose->GetComponent<Collider>()->attachedRigidbody(), body);
  EXPECT_LT(loose->transform()->position().y, 9.8f);  // falls with the body
  EXPECT_NEAR(loose->transform()->position().x - body->transform()->position().x, 3.0f, 1e-3f);

  loose->transform()->SetParent(nullptr, true);
  const float y = loose->transform()->position().y;
  Steps(10);
  EXPECT_EQ(loose->GetComponent<Collider>()->attachedRigidbody(), nullptr);
  EXPECT_FLOAT_EQ(loose->transform()->position().y, y);
}

TEST_F(PhysicsBody, RemovingBodyLeavesItsColliderStatic) {
  Rigidbody* body = FallingBox("Cube", {0.0f, 10.0f, 0.0f});
  GameObject* cube = body->gameObject();
  Steps(5);
  Object::Destroy(body);
  Steps(1);
  const Vector3 at = cube->transform()->position();
  Steps(20);
  EXPECT_EQ(cube->transform()->position(), at);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(at + Vector3(0.0f, 5.0f, 0.0f), Vec3::down, hit));
  EXPECT_EQ(hit.collider, cube->GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, nullptr);
}

// A body that comes and goes before the next step: its object's collider ends up where the
// last word puts it (static, or in the body that took its place), never in a body gone.
TEST_F(PhysicsBody, BodyReplacedBeforeTheNextStepTakesTheCollider) {
  GameObject* kept = Box("Kept", {0.0f, 10.0f, 0.0f});
  GameObject* swapped = Box("Swapped", {3.0f, 10.0f, 0.0f});
  Steps(1);
  kept->AddComponent<Rigidbody>()->SetEnabled(false);
  Rigidbody* first = swapped->AddComponent<Rigidbody>();
  first->SetEnabled(false);
  Rigidbody* second = swapped->AddComponent<Rigidbody>();
  Steps(10);
  EXPECT_EQ(kept->GetComponent<Collider>()->attachedRigidbody(), nullptr);
  EXPECT_FLOAT_EQ(kept->transform()->position().y, 10.0f);
  EXPECT_EQ(swapped->GetComponent<Collider>()->attachedRigidbody(), second);
  EXPECT_LT(swapped->transform()->position().y, 9.8f);

  first->SetEnabled(true);  // now the object's first body again
  Steps(1);
  EXPECT_EQ(swapped->GetComponent<Collider>()->attachedRigidbody(), first);

  // The first goes and a third comes in the same frame: the second is first now.
  first->SetEnabled(false);
  swapped->AddComponent<Rigidbody>();
  Steps(1);
  EXPECT_EQ(swapped->GetComponent<Collider>()->attachedRigidbody(), second);
}

std::vector<Vector3> RunPile(EngineTest::EngineFixture&, int steps) {
  std::vector<Rigidbody*> bodies;
  GameObject* ground = GameObject::Create("Ground");
  ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
  ground->AddComponent<BoxCollider>()->SetSize({20.0f, 1.0f, 20.0f});
  for (int i = 0; i < 12; ++i) {
    GameObject* go = GameObject::Create("Crate");
    go->transform()->SetPosition({0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)});
    go->transform()->SetEulerAngles({0.0f, 17.0f * static_cast<float>(i), 0.0f});
    go->AddComponent<BoxCollider>();
    bodies.push_back(go->AddComponent<Rigidbody>());
  }
  bodies.front()->AddExplosionForce(50.0f, {0.0f, 0.0f, 0.0f}, 10.0f, 1.0f, ForceMode::Impulse);
  Runtime::Current().StepFrames(steps, 0.02f);
  std::vector<Vector3> out;
  for (Rigidbody* b : bodies) out.push_back(b->transform()->position());
  return out;
}

// A heap of crates falling onto one another, blown apart, a third taken away at once: hundreds
// of changing pairs, and a batch of removals.
std::vector<Vector3> RunHeap(int steps) {
  struct Run : EngineTest::EngineFixture {
    void TestBody() override {}
  } run;
  GameObject* ground = GameObject::Create("Ground");
  ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
  ground->AddComponent<BoxCollider>()->SetSize({40.0f, 1.0f, 40.0f});
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 160; ++i) {
    GameObject* go = GameObject::Create("Crate");
    go->transform()->SetPosition({0.9f * static_cast<float>(i % 4), 0.6f + 1.05f * static_cast<float>(i / 16),
                                  0.9f * static_cast<float>((i / 4) % 4)});
    go->transform()->SetEulerAngles({0.0f, 7.0f * static_cast<float>(i % 5), 0.0f});
    go->AddComponent<BoxCollider>();
    bodies.push_back(go->AddComponent<Rigidbody>());
  }
  Runtime::Current().StepFrames(40, 0.02f);
  for (Rigidbody* b : bodies) b->AddExplosionForce(12.0f, {1.3f, 0.0f, 1.3f}, 15.0f, 0.5f, ForceMode::Impulse);
  Runtime::Current().StepFrames(20, 0.02f);
  // A third of them go at once, last made first: the others go on meeting one another.
  for (std::size_t i = bodies.size(); i-- > 0;)
    if (i % 3 == 0) bodies[i]->gameObject()->SetActive(false);
  Runtime::Current().StepFrames(steps, 0.02f);
  std::vector<Vector3> out;
  for (Rigidbody* b : bodies) out.push_back(b->transform()->position());
  return out;
}

// What came before in the process (here: a heap of blocks freed out of order) must not change a
// simulation: a level played after others plays as it does first. The churn is larger than the
// address sanitizer's quarantine, so that its allocator too hands memory back out of order.
TEST(PhysicsDeterminism, RunsDoNotDependOnWhatTheHeapHeldBefore) {
  const std::vector<Vector3> first = RunHeap(150);
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 20000; ++i) blocks.push_back(std::make_unique<char[]>(static_cast<std::size_t>(48 + (i * 37) % 1024)));
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[(i * 7919) % blocks.size()].reset();
    blocks.clear();
  }
  const std::vector<Vector3> second = RunHeap(150);
  ASSERT_EQ(first.size(), second.size());
  int differing = 0;
  for (std::size_t i = 0; i < first.size(); ++i) differing += first[i] != second[i] ? 1 : 0;
  EXPECT_EQ(differing, 0);
}

TEST(PhysicsDeterminism, IdenticalRunsGiveIdenticalPositions) {
  std::vector<Vector3> first;
  std::vector<Vector3> second;
  {
    struct Run : EngineTest::EngineFixture {
      void TestBody() override {}
    } run;
    first = RunPile(run, 120);
  }
  {
    struct Run : EngineTest::EngineFixture {
      void TestBody() override {}
    } run;
    second = RunPile(run, 120);
  }
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;
}

}  // namespace
