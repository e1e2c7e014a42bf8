// Static triggers nobody listens to stay out of the simulation: listeners carried by bodies
// still hear them once per contact start, in pair order, and queries still find them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace Engine;

namespace {

// Places static trigger boxes and sends bodies into them, checking which objects hear the contact,
// how often and in what order. Zone makes a box with no listener, and a test makes it a listening
// one by adding a Listener. Probe makes a body that listens and goes where the test puts it.
// Listeners append to the fixture's log, and tests read it with Take() after stepping, since
// callbacks arrive with a step.
class PhysicsQuietTrigger : public PhysicsTest::Fixture {
 protected:
  GameObject* Zone(const std::string& name, const Vector3& position, const Vector3& size = Vector3(2.0f)) {
    GameObject* go = Box(name, position, size);
    go->GetComponent<BoxCollider>()->SetIsTrigger(true);
    return go;
  }
  // A kinematic body with a listening trigger sphere, as the game's missile.
  Rigidbody* Probe(const std::string& name, const Vector3& position) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    Rigidbody* body = go->AddComponent<Rigidbody>();
    // A kinematic body is not moved by forces, so contacts start and end exactly at the steps the
    // test chooses by setting its position.
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    auto* sphere = go->AddComponent<SphereCollider>();
    // The heights used in the tests depend on this radius: a probe touches a zone's top at y = 1
    // when its centre is below 1.35.
    sphere->SetRadius(0.35f);
    sphere->SetIsTrigger(true);
    // Listener is declared further down; this compiles because member function bodies see the
    // whole class.
    go->AddComponent<Listener>(log);
    return body;
  }

  class Listener : public Component {
   public:
    // Keeps a reference to the caller's list, so listeners on several objects write into one log
    // and their relative order can be checked.
    explicit Listener(std::vector<std::string>& log) : log_(log) {}
    void OnTriggerEnter(Collider& other) override {
      log_.push_back(gameObject()->name() + ".Trigger(" + other.gameObject()->name() + ")");
    }
    void OnCollisionEnter(const Collision& c) override {
      log_.push_back(gameObject()->name() + ".Collision(" + c.gameObject->name() + ")");
    }

   private:
    std::vector<std::string>& log_;
  };
};

// Follows one probe in, around inside, out and in again. Two entries are expected in total, one
// for each time contact begins.
TEST_F(PhysicsQuietTrigger, ListeningBodyTriggerHearsEachContactStartOnce) {
  Zone("Cube", {0.0f, 0.0f, 0.0f});
  Rigidbody* probe = Probe("Probe", {0.0f, 5.0f, 0.0f});
  Steps(2);
  EXPECT_TRUE(Take().empty());
  probe->transform()->SetPosition({0.0f, 1.2f, 0.0f});  // sphere reaches into the cube's top
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Probe.Trigger(Cube)"}));
  // Still inside the cube, so the contact goes on and three more steps must add nothing.
  probe->transform()->SetPosition({0.5f, 0.0f, 0.0f});
  Steps(3);
  EXPECT_TRUE(Take().empty());
  probe->transform()->SetPosition({0.0f, 1.5f, 0.0f});  // just clear of it
  // This step lets the contact end: the sphere's lowest point is at 1.15, above the cube's top at
  // 1. Without it, the probe would go from inside to inside and no new entry would be due.
  Steps(1);
  probe->transform()->SetPosition({0.0f, 0.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Probe.Trigger(Cube)"}));
}

TEST_F(PhysicsQuietTrigger, QuietAndListeningZonesEnteredTogetherKeepPairOrder) {
  Zone("Quiet", {0.0f, 0.0f, 0.0f});
  GameObject* loud = Zone("Loud", {0.0f, 0.0f, 1.5f});
  loud->AddComponent<Listener>(log);
  Rigidbody* probe = Probe("Probe", {0.0f, 6.0f, 0.0f});
  Steps(2);
  // Quiet covers z = -1 to 1 and Loud 0.5 to 2.5. The sphere spans 0.25 to 0.95, so it enters both
  // in the same step.
  probe->transform()->SetPosition({0.0f, 0.0f, 0.6f});
  Steps(1);
  // The pair with Quiet comes first, as that zone was made first, and has one line because only
  // the probe listens. Within the second pair the zone hears before the probe.
  EXPECT_EQ(Take(), (std::vector<std::string>{"Probe.Trigger(Quiet)", "Loud.Trigger(Probe)", "Probe.Trigger(Loud)"}));
}

TEST_F(PhysicsQuietTrigger, SolidListeningBodyFallsThroughAndHearsIt) {
  Ground();
  Zone("Cloud", {0.0f, 3.0f, 0.0f}, {3.0f, 1.0f, 3.0f});
  Rigidbody* falling = FallingBox("Falling", {0.0f, 6.0f, 0.0f});
  falling->gameObject()->AddComponent<Listener>(log);
  // Long enough to drop through the cloud, which spans y = 2.5 to 3.5, and settle on the ground
  // with its centre at 0.5.
  Steps(120);
  EXPECT_NEAR(falling->transform()->position().y, 0.5f, 0.05f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Falling.Trigger(Cloud)", "Falling.Collision(Ground)"}));
}

TEST_F(PhysicsQuietTrigger, ZoneThatGainsAListenerHearsBodiesWithout) {
  GameObject* zone = Zone("Zone", {0.0f, 0.0f, 0.0f}, Vector3(4.0f));
  Rigidbody* plain = FallingBox("Plain", {0.0f, 8.0f, 0.0f});
  plain->SetIsKinematic(true);
  Steps(2);
  // Added after the zone has already been through two steps without a listener, so the zone must
  // start reporting from then on. The body has no listener, so one line is expected.
  zone->AddComponent<Listener>(log);
  plain->transform()->SetPosition({0.0f, 0.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Zone.Trigger(Plain)"}));
}

TEST_F(PhysicsQuietTrigger, TriggerTurnedSolidStopsBodiesAndIsHeard) {
  GameObject* floor = Zone("Floor", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
  Steps(1);
  // The step before has already taken the floor in as a trigger. Once solid, its top at y = 0 must
  // hold the box, and the box hears a collision and no trigger entry.
  floor->GetComponent<BoxCollider>()->SetIsTrigger(false);
  Rigidbody* falling = FallingBox("Falling", {0.0f, 2.0f, 0.0f});
  falling->gameObject()->AddComponent<Listener>(log);
  Steps(90);
  EXPECT_NEAR(falling->transform()->position().y, 0.5f, 0.05f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Falling.Collision(Floor)"}));
}

TEST_F(PhysicsQuietTrigger, QueriesStillFindQuietTriggers) {
  GameObject* cube = Zone("Cube", {0.0f, 0.0f, 5.0f});
  Steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3::zero, Vec3::forward, hit, 100.0f));
  EXPECT_EQ(hit.collider->gameObject(), cube);
  // The cube is two units deep, so its near face is one unit before its centre: 4 for a centre at
  // 5, and 7 after the move to 8.
  EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
  EXPECT_EQ(Physics::RaycastAll(Vec3::zero, Vec3::forward, 100.0f).size(), 1u);
  ASSERT_TRUE(Physics::SphereCast({0.0f, 0.0f, 0.0f}, 0.5f, Vec3::forward, hit, 50.0f));
  EXPECT_EQ(hit.collider->gameObject(), cube);
  const std::vector<Collider*> found = Physics::OverlapSphere({0.0f, 0.0f, 5.0f}, 0.1f);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front()->gameObject(), cube);
  // Moved and then removed, it follows at once.
  cube->transform()->SetPosition({0.0f, 0.0f, 8.0f});
  ASSERT_TRUE(Physics::Raycast(Vec3::zero, Vec3::forward, hit, 100.0f));
  EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);
  cube->SetActive(false);
  EXPECT_FALSE(Physics::Raycast(Vec3::zero, Vec3::forward, hit, 100.0f));
}

}  // namespace
