// Contacts: trigger and collision callbacks after the step, once per contact start; and the
// character controller sliding along walls.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace Engine;

namespace {

class PhysicsContact : public PhysicsTest::Fixture {};

// Notes every contact callback as "object.Hook(other)".
class ContactLog : public Component {
 public:
  explicit ContactLog(std::vector<std::string>& log) : log_(log) {}
  void OnTriggerEnter(Collider& other) override {
    log_.push_back(gameObject()->name() + ".Trigger(" + other.gameObject()->name() + ")");
  }
  void OnCollisionEnter(const Collision& c) override {
    log_.push_back(gameObject()->name() + ".Collision(" + c.gameObject->name() + ")");
    lastCollision = c;
  }
  Collision lastCollision;

 private:
  std::vector<std::string>& log_;
};

// Destroys whatever touches it, and throws for good measure.
class Crusher : public Component {
 public:
  void OnCollisionEnter(const Collision& c) override {
    Object::DestroyImmediate(c.gameObject);
    throw std::runtime_error("crushed");
  }
};

TEST_F(PhysicsContact, CollisionEnterOncePerContactStartOnBothObjects) {
  GameObject* ground = Ground();
  ground->AddComponent<ContactLog>(log);
  Rigidbody* ball = FallingBox("Ball", {0.0f, 1.5f, 0.0f});
  auto* ballLog = ball->gameObject()->AddComponent<ContactLog>(log);

  Steps(60);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Ground.Collision(Ball)", "Ball.Collision(Ground)"}));
  EXPECT_GT(ballLog->lastCollision.relativeVelocity.y, 1.0f);  // ground rushing up at the ball
  ASSERT_FALSE(ballLog->lastCollision.contacts.empty());
  EXPECT_NEAR(ballLog->lastCollision.contacts.front().normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(ballLog->lastCollision.contacts.front().point.y, 0.0f, 0.05f);

  // Resting contact: no more calls. Lifted off and dropped again: a new one.
  Steps(30);
  EXPECT_TRUE(Take().empty());
  ball->transform()->SetPosition({0.0f, 3.0f, 0.0f});
  ball->SetVelocity(Vec3::zero);
  Steps(60);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Ground.Collision(Ball)", "Ball.Collision(Ground)"}));
}

TEST_F(PhysicsContact, TriggerEnterNeedsABodyAndIsDeliveredAfterTheStep) {
  GameObject* zone = Box("Zone", {0.0f, 0.0f, 0.0f}, Vector3(4.0f));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  zone->AddComponent<ContactLog>(log);
  GameObject* wall = Box("StaticWall", {1.0f, 0.0f, 0.0f});  // static in a static trigger: nothing
  wall->AddComponent<ContactLog>(log);
  Rigidbody* probe = FallingBox("Probe", {0.0f, 5.0f, 0.0f});
  probe->gameObject()->AddComponent<ContactLog>(log);
  probe->SetIsKinematic(true);

  Steps(3);
  EXPECT_TRUE(Take().empty());
  probe->transform()->SetPosition({-1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(Take().empty());  // nothing until a step has run
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Zone.Trigger(Probe)", "Probe.Trigger(Zone)"}));
  Steps(5);
  EXPECT_TRUE(Take().empty());
  // The trigger does not stop the probe.
  EXPECT_FLOAT_EQ(probe->transform()->position().x, -1.0f);
}

TEST_F(PhysicsContact, CallbackMayDestroyTheOtherObject) {
  GameObject* ground = Ground();
  ground->AddComponent<Crusher>();
  ground->AddComponent<ContactLog>(log);
  Rigidbody* victim = FallingBox("Victim", {0.0f, 1.0f, 0.0f});
  victim->gameObject()->AddComponent<ContactLog>(log);
  Ref<GameObject> victimRef = victim->gameObject();
  {
    ScopedLogCapture capture;
    Steps(40);
    EXPECT_TRUE(capture->Contains(LogType::Exception, "crushed"));
  }
  EXPECT_FALSE(victimRef);
  EXPECT_TRUE(Take().empty());  // the victim died before anyone else heard of the contact
  EXPECT_TRUE(Physics::OverlapSphere({0.0f, 0.5f, 0.0f}, 0.2f).empty());
  Steps(5);
}

TEST_F(PhysicsContact, CharacterControllerSlidesAlongAWall) {
  Ground();
  Box("Wall", {2.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 20.0f});  // face at x = 1.5
  GameObject* player = GameObject::Create("Player");
  player->transform()->SetPosition({0.0f, 1.05f, 0.0f});
  auto* controller = player->AddComponent<CharacterController>();
  controller->SetRadius(0.5f);
  controller->SetHeight(2.0f);

  for (int i = 0; i < 10; ++i) controller->Move({0.5f, 0.0f, 0.5f});
  const Vector3 p = player->transform()->position();
  EXPECT_NEAR(p.x, 1.0f, 0.05f);  // stopped by the wall
  EXPECT_GT(p.z, 4.0f);           // kept sliding along it
  EXPECT_NE(static_cast<int>(controller->collisionFlags()) & static_cast<int>(CollisionFlags::Sides), 0);

  controller->Move({0.0f, -1.0f, 0.0f});
  EXPECT_TRUE(controller->isGrounded());
  EXPECT_NEAR(player->transform()->position().y, 1.0f, 0.05f);
}

}  // namespace
