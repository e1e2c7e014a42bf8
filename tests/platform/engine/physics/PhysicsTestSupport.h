// Small fixture for physics tests: a runtime plus helpers that build boxes and spheres and
// advance whole fixed steps.
#pragma once

#include <string>

#include "EngineTestSupport.h"
#include "engine/physics/Physics.h"

namespace PhysicsTest {

class Fixture : public EngineTest::EngineFixture {
 protected:
  static constexpr float kStep = 0.02f;

  // One frame per fixed step, so `steps` frames run exactly `steps` physics steps.
  void Steps(int steps) { Frames(steps, kStep); }

  Engine::GameObject* Box(const std::string& name, const Engine::Vector3& position,
                          const Engine::Vector3& size = Engine::Vector3(1.0f), Engine::Transform* parent = nullptr) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent, false);
    go->transform()->SetPosition(position);
    go->AddComponent<Engine::BoxCollider>()->SetSize(size);
    return go;
  }
  Engine::GameObject* Ground() { return Box("Ground", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f}); }
  Engine::Rigidbody* FallingBox(const std::string& name, const Engine::Vector3& position) {
    return Box(name, position)->AddComponent<Engine::Rigidbody>();
  }
};

}  // namespace PhysicsTest
