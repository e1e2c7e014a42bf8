// Contact work skipped where nobody listens: which hooks a component type overrides, trigger
// callbacks still reaching whichever side has a handler, many bodies leaving at once, and
// layers that ignore each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace Engine;

namespace {

class PhysicsContactFilter : public PhysicsTest::Fixture {};

class TriggerLog : public Component {
 public:
  explicit TriggerLog(std::vector<std::string>& log) : log_(log) {}
  void OnTriggerEnter(Collider& other) override {
    log_.push_back(gameObject()->name() + ".Trigger(" + other.gameObject()->name() + ")");
  }

 private:
  std::vector<std::string>& log_;
};

class CollisionLog : public Component {
 public:
  explicit CollisionLog(std::vector<std::string>& log) : log_(log) {}
  void OnCollisionEnter(const Collision& c) override {
    log_.push_back(gameObject()->name() + ".Collision(" + c.gameObject->name() + ")");
  }

 private:
  std::vector<std::string>& log_;
};

class DerivedTriggerLog : public TriggerLog {
 public:
  using TriggerLog::TriggerLog;
};

class Quiet : public Component {
 public:
  void Update() override {}
};

TEST(ContactHookMask, DetectsOverriddenContactHooks) {
  EXPECT_EQ(detail::HookMaskOf<TriggerLog>() & detail::kHookContacts, detail::kHookTriggerEnter);
  EXPECT_EQ(detail::HookMaskOf<CollisionLog>() & detail::kHookContacts, detail::kHookCollisionEnter);
  EXPECT_EQ(detail::HookMaskOf<DerivedTriggerLog>() & detail::kHookContacts, detail::kHookTriggerEnter);
  EXPECT_EQ(detail::HookMaskOf<Quiet>() & detail::kHookContacts, 0u);
  EXPECT_EQ(detail::HookMaskOf<BoxCollider>() & detail::kHookContacts, 0u);
}

TEST_F(PhysicsContactFilter, GameObjectReportsTheContactHooksOfItsComponents) {
  GameObject* go = GameObject::Create("Go");
  go->AddComponent<Quiet>();
  EXPECT_EQ(go->contactHooks(), 0u);
  auto* trigger = go->AddComponent<TriggerLog>(log);
  EXPECT_EQ(go->contactHooks(), detail::kHookTriggerEnter);
  go->AddComponent<CollisionLog>(log);
  EXPECT_EQ(go->contactHooks(), detail::kHookContacts);
  Object::DestroyImmediate(trigger);
  EXPECT_EQ(go->contactHooks(), detail::kHookCollisionEnter);
}

// A static trigger zone and a kinematic probe; only one side (or a child's object) listens.
TEST_F(PhysicsContactFilter, TriggerEnterReachesTheOnlySideThatListens) {
  GameObject* zone = Box("Zone", {0.0f, 0.0f, 0.0f}, Vector3(4.0f));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  zone->AddComponent<TriggerLog>(log);
  Rigidbody* probe = FallingBox("Probe", {0.0f, 5.0f, 0.0f});
  probe->SetIsKinematic(true);
  Steps(2);
  probe->transform()->SetPosition({-1.0f, 0.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Zone.Trigger(Probe)"}));

  // Now the probe's side listens (on the probe's child collider's object) and the zone does not.
  GameObject* quietZone = Box("QuietZone", {10.0f, 0.0f, 0.0f}, Vector3(4.0f));
  quietZone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  Rigidbody* carrier = GameObject::Create("Carrier")->AddComponent<Rigidbody>();
  carrier->SetIsKinematic(true);
  carrier->transform()->SetPosition({10.0f, 8.0f, 0.0f});
  GameObject* part = Box("Part", {10.0f, 8.0f, 0.0f}, Vector3(1.0f), carrier->transform());
  part->AddComponent<TriggerLog>(log);
  Steps(2);
  EXPECT_TRUE(Take().empty());
  carrier->transform()->SetPosition({10.0f, 0.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Part.Trigger(QuietZone)"}));
}

// The same, with the listener on a trigger carried by a body and a solid box passing through.
TEST_F(PhysicsContactFilter, BodyTriggerHearsSolidBoxesWhileQuietTriggersLetThemFall) {
  Ground();
  GameObject* quiet = Box("QuietZone", {0.0f, 3.0f, 0.0f}, {3.0f, 1.0f, 3.0f});
  quiet->GetComponent<BoxCollider>()->SetIsTrigger(true);
  GameObject* sensor = Box("Sensor", {5.0f, 2.0f, 0.0f}, Vector3(2.0f));
  sensor->GetComponent<BoxCollider>()->SetIsTrigger(true);
  Rigidbody* sensorBody = sensor->AddComponent<Rigidbody>();
  sensorBody->SetIsKinematic(true);
  sensor->AddComponent<TriggerLog>(log);

  Rigidbody* falling = FallingBox("Falling", {0.0f, 6.0f, 0.0f});
  falling->gameObject()->AddComponent<CollisionLog>(log);
  Rigidbody* dropped = FallingBox("Dropped", {5.0f, 4.0f, 0.0f});
  Steps(120);
  // The quiet trigger did not stop the box, the ground did; the sensor heard the other box.
  EXPECT_NEAR(falling->transform()->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(dropped->transform()->position().y, 0.5f, 0.05f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Sensor.Trigger(Dropped)", "Falling.Collision(Ground)"}));
}

TEST_F(PhysicsContactFilter, ManyBodiesHiddenInOneFrameLeaveTheWorld) {
  Ground();
  std::vector<Rigidbody*> boxes;
  for (int i = 0; i < 40; ++i)
    boxes.push_back(FallingBox("Box" + std::to_string(i), {static_cast<float>(i % 8) * 1.5f, 0.5f + static_cast<float>(i / 8) * 1.05f, 0.0f}));
  Steps(30);
  for (std::size_t i = 0; i < boxes.size(); i += 2) boxes[i]->gameObject()->SetActive(false);
  // Gone at once for queries, before any step.
  EXPECT_TRUE(Physics::OverlapSphere(boxes[0]->transform()->position(), 0.2f).empty());
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0.0f, 10.0f, 0.0f}, Vec3::down, hit, 20.0f));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Ground");
  Steps(60);
  // The others rest on the ground or on each other; a listener still hears a new box land.
  for (std::size_t i = 1; i < boxes.size(); i += 2) EXPECT_GT(boxes[i]->transform()->position().y, 0.4f);
  Rigidbody* late = FallingBox("Late", {20.0f, 3.0f, 0.0f});
  late->gameObject()->AddComponent<CollisionLog>(log);
  Steps(60);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Late.Collision(Ground)"}));
  // Shown again, a hidden box takes part again.
  boxes[0]->gameObject()->SetActive(true);
  ASSERT_TRUE(Physics::Raycast({0.0f, 10.0f, 0.0f}, Vec3::down, hit, 20.0f));
  EXPECT_NE(hit.collider->gameObject()->name(), "Ground");
}

// Layers 8 and 9 ignore each other; the ground stays on the default layer.
TEST_F(PhysicsContactFilter, LayersThatIgnoreEachOtherNeverTouch) {
  Physics::IgnoreLayerCollision(8, 9);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8));
  Ground();
  Rigidbody* lower = FallingBox("Lower", {0.0f, 0.5f, 0.0f});
  lower->gameObject()->SetLayer(8);
  Rigidbody* upper = FallingBox("Upper", {0.0f, 3.0f, 0.0f});
  upper->gameObject()->SetLayer(9);
  upper->gameObject()->AddComponent<CollisionLog>(log);
  Rigidbody* stacked = FallingBox("Stacked", {4.0f, 3.0f, 0.0f});  // same layer: lands on its peer
  stacked->gameObject()->SetLayer(8);
  FallingBox("Peer", {4.0f, 0.5f, 0.0f})->gameObject()->SetLayer(8);
  // A listening trigger on layer 8 and a quiet one on layer 9, both crossed by a layer-9 body.
  GameObject* zone = Box("Zone", {-6.0f, 2.0f, 0.0f}, Vector3(3.0f));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  zone->SetLayer(8);
  zone->AddComponent<TriggerLog>(log);
  GameObject* quiet = Box("Quiet", {-12.0f, 2.0f, 0.0f}, Vector3(3.0f));
  quiet->GetComponent<BoxCollider>()->SetIsTrigger(true);
  quiet->SetLayer(8);
  Rigidbody* crossing = FallingBox("Crossing", {-6.0f, 6.0f, 0.0f});
  crossing->gameObject()->SetLayer(9);
  Rigidbody* listener = FallingBox("Listener", {-12.0f, 6.0f, 0.0f});
  listener->gameObject()->SetLayer(9);
  listener->gameObject()->AddComponent<TriggerLog>(log);

  Steps(120);
  // Upper fell through Lower onto the ground; Stacked rests on Peer; no trigger heard a thing.
  EXPECT_NEAR(upper->transform()->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(stacked->transform()->position().y, 1.5f, 0.05f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Upper.Collision(Ground)"}));

  // Made to ignore each other while touching: the pair goes and the box falls through.
  Physics::IgnoreLayerCollision(8, 8);
  Steps(60);
  EXPECT_NEAR(stacked->transform()->position().y, 0.5f, 0.05f);
  // Colliding again: a box dropped onto its peer now lands on it.
  Physics::IgnoreLayerCollision(8, 8, false);
  Rigidbody* dropped = FallingBox("Dropped", {4.0f, 4.0f, 0.0f});
  dropped->gameObject()->SetLayer(8);
  Steps(120);
  EXPECT_GT(dropped->transform()->position().y, 1.0f);
}

TEST_F(PhysicsContactFilter, LayerNumbersOutOfRangeAreRefused) {
  ScopedLogCapture capture;
  Physics::IgnoreLayerCollision(3, 32);
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(-1, 3));
  EXPECT_TRUE(capture->Contains(LogType::Error, "layer numbers must be between 0 and 31"));
}

}  // namespace
