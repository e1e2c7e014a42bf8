// The rendering model: primitives and the registry of what is drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestSupport.h"
#include "engine/physics/Collider.h"
#include "engine/rendering/MeshRenderer.h"

namespace {

// Checks which mesh renderers the runtime's registry lists, by building primitives, switching
// their objects or components off and on, and searching the registry after each change without
// running a frame.
class RenderingModel : public EngineTest::EngineFixture {
 protected:
  // Compares pointers and never dereferences r, so the answer depends on the registry's current
  // list alone.
  bool Drawn(const Engine::MeshRenderer* r) {
    const auto& all = runtime.Subsystem<Engine::RendererRegistry>().renderers();
    return std::find(all.begin(), all.end(), r) != all.end();
  }
};

TEST_F(RenderingModel, PrimitivesCarryTheirRendererAndCollider) {
  auto* cube = Engine::CreatePrimitive(Engine::PrimitiveType::Cube);
  auto* ball = Engine::CreatePrimitive(Engine::PrimitiveType::Sphere, "ball");
  EXPECT_EQ(cube->name(), "Cube");
  EXPECT_EQ(ball->name(), "ball");
  EXPECT_NE(cube->GetComponent<Engine::BoxCollider>(), nullptr);
  EXPECT_NE(ball->GetComponent<Engine::SphereCollider>(), nullptr);
  EXPECT_EQ(ball->GetComponent<Engine::MeshRenderer>()->mesh, Engine::PrimitiveType::Sphere);
}

TEST_F(RenderingModel, OnlyEnabledRenderersOnActiveObjectsAreDrawn) {
  auto* a = Engine::CreatePrimitive(Engine::PrimitiveType::Cube)->GetComponent<Engine::MeshRenderer>();
  auto* b = Engine::CreatePrimitive(Engine::PrimitiveType::Cube)->GetComponent<Engine::MeshRenderer>();
  auto* c = Engine::CreatePrimitive(Engine::PrimitiveType::Cube)->GetComponent<Engine::MeshRenderer>();
  a->gameObject()->SetActive(false);  // hidden by the game
  b->SetEnabled(false);
  // Two separate reasons keep a renderer out: a's object is inactive, b's own component is
  // disabled. The untouched c is the control.
  EXPECT_FALSE(Drawn(a));
  EXPECT_FALSE(Drawn(b));
  EXPECT_TRUE(Drawn(c));
  Engine::Object::DestroyImmediate(c->gameObject());
  a->gameObject()->SetActive(true);
  EXPECT_TRUE(Drawn(a));
  // Only a is left: c was destroyed and b is still disabled. A destroyed renderer that stayed
  // listed would make this 2.
  EXPECT_EQ(runtime.Subsystem<Engine::RendererRegistry>().renderers().size(), 1u);
}

}  // namespace
