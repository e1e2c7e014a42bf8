// First-person test controls: walking keys, shooting and what projectiles do on contact.
#include <gtest/gtest.h>

#include "ShatterFixture.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"
#include "game/shatter/controls/MyBasicFPC.h"
#include "game/shatter/controls/ProjectileStats.h"
#include "game/shatter/controls/ShootScript.h"

namespace ShatterTest {
namespace {

using Orvane::Global::MyBasicFPC;
using Orvane::Global::ProjectileStats;
using Orvane::Global::ShootScript;

// Plays a first-person player through the engine loop by feeding raw keys and mouse buttons,
// stepping frames and looking at what moved or broke. For the shots, Shooter sets up a gun, Target
// puts a box two units ahead of it, and Fire clicks once and hands back the shot. Shooter has to
// come before Fire, because Fire already runs the frame that shoots. Shots are held through Ref,
// which reads null once the engine has removed the object.
class ControlsTest : public ShatterFixture {
 protected:
  // A shooter at the origin facing +Z whose shots carry `damage`.
  ShootScript* Shooter(float damage) {
    auto* go = Engine::GameObject::Create("Shooter");
    auto* shoot = go->AddComponent<ShootScript>();
    shoot->ShootPoint = go->transform();
    shoot->ProjectileSpeed = 20;
    // The lambda may run after Shooter has returned, so it copies `damage` instead of referring to
    // the parameter.
    shoot->Projectile = Engine::Template([damage] {
      auto* shot = Engine::GameObject::Create("Shot");
      shot->AddComponent<Engine::SphereCollider>()->SetRadius(0.1f);
      shot->AddComponent<ProjectileStats>()->Damage = damage;
      return shot;
    });
    return shoot;
  }
  Engine::GameObject* Fire() {
    // Press and release need a frame between them; fed together they would leave no frame in which
    // the button is down.
    Engine::InputSystem::Current().FeedMouseButton(0, true);
    Frame();
    Engine::InputSystem::Current().FeedMouseButton(0, false);
    return Engine::GameObject::Find("Shot");
  }
  static Engine::GameObject* Target(const char* name) {
    auto* go = Engine::GameObject::Create(name);
    go->transform()->SetPosition({0.0f, 0.0f, 2.0f});
    go->AddComponent<Engine::BoxCollider>();
    return go;
  }
};

TEST_F(ControlsTest, WalkingKeys) {
  const std::pair<std::vector<Engine::KeyCode>, Engine::Vector3> cases[] = {
      {{Engine::KeyCode::W, Engine::KeyCode::S}, {0.0f, 0.0f, 0.0f}},
      {{Engine::KeyCode::W}, {0.0f, 0.0f, 0.02f}},
      {{Engine::KeyCode::A}, {-0.02f, 0.0f, 0.0f}},
  };
  auto* walker = Engine::GameObject::Create("Walker");
  walker->AddComponent<Engine::CharacterController>();
  walker->AddComponent<MyBasicFPC>();
  Frame();
  EXPECT_TRUE(MyBasicFPC::CursorLocked());
  for (const auto& [keys, step] : cases) {
    const Engine::Vector3 before = walker->transform()->position();
    for (const auto key : keys) Engine::InputSystem::Current().FeedKey(key, true);
    Frame();
    // Keys stay down until released, so W left over from the second case would add 0.02 along z to
    // the A case.
    for (const auto key : keys) Engine::InputSystem::Current().FeedKey(key, false);
    const Engine::Vector3 moved = walker->transform()->position() - before;
    EXPECT_NEAR(moved.x, step.x, 1e-4f);
    EXPECT_NEAR(moved.z, step.z, 1e-4f);
    // Zero right after a frame that moved the walker: the vector does not carry over into the next
    // frame.
    EXPECT_EQ(walker->GetComponent<MyBasicFPC>()->MoveVector, Engine::Vec3::zero);
  }
}

TEST_F(ControlsTest, ShotIntoAPlainObjectIsGoneWithoutEffect) {
  Shooter(1.0f);
  const Engine::Ref<Engine::GameObject> wall(Target("Wall"));
  const Engine::Ref<Engine::GameObject> shot(Fire());
  ASSERT_TRUE(shot.get());
  EXPECT_NEAR(shot->GetComponent<Engine::Rigidbody>()->velocity().z, 20.0f, 0.5f);
  Frames(20);
  EXPECT_FALSE(shot.get());
  EXPECT_TRUE(wall.get());
}

TEST_F(ControlsTest, ShotBreaksAPieceAtItsNextProcessing) {
  Shooter(1.0f);
  auto* piece = Target("Piece")->AddComponent<BlockDestructionChild>();
  const Engine::Ref<Engine::GameObject> shot(Fire());
  // Stops on the very frame the shot vanishes, since the piece may not have processed the hit yet
  // and both outcomes are handled below.
  for (int frame = 0; frame < 20 && shot.get(); ++frame) Frame();
  ASSERT_FALSE(shot.get());
  // Damage is collected on contact and applied by the piece's own per-frame processing.
  if (!piece->Destroyed) {
    EXPECT_FLOAT_EQ(piece->DamageReceived, 1.0f);
    Frame();
  }
  EXPECT_TRUE(piece->Destroyed);
  EXPECT_FLOAT_EQ(piece->Health, 0.0f);
}

TEST_F(ControlsTest, ShotThatHitsNothingIsGoneAfterTenSeconds) {
  Shooter(1.0f);
  const Engine::Ref<Engine::GameObject> shot(Fire());
  ASSERT_TRUE(shot.get());
  // Nine one-second frames on top of the one in Fire stay under ten seconds; two more pass it.
  Frames(9, 1.0f);
  EXPECT_TRUE(shot.get());
  Frames(2, 1.0f);
  EXPECT_FALSE(shot.get());
}

}  // namespace
}  // namespace ShatterTest
