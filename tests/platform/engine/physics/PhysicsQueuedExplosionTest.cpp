// Explosion impulses wait for the next flush (any read of a body, or the step): a body added and
// blasted at once moves exactly as one built before the blast, and impulses keep their order.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace Engine;

namespace {

struct QueuedCase {
  const char* what;
  // Runs on a body built (and read) first, then right after AddComponent<Rigidbody>() on a box
  // in the same place; the blast's centre is at the origin.
  std::function<void(Rigidbody&)> act;
};
void PrintTo(const QueuedCase& c, std::ostream* os) { *os << c.what; }

void Blast(Rigidbody& rb, float force = 20.0f) {
  rb.AddExplosionForce(force, Vec3::zero, 10.0f, 1.0f, ForceMode::Impulse);
}

constexpr int kQueuedLayer = 8;
constexpr int kReferenceLayer = 9;

class PhysicsQueuedExplosion : public PhysicsTest::Fixture, public testing::WithParamInterface<QueuedCase> {};

TEST_P(PhysicsQueuedExplosion, MovesAsABodyBuiltBeforeTheBlast) {
  const QueuedCase& c = GetParam();
  // Both boxes in the same place, on layers that do not meet.
  Physics::IgnoreLayerCollision(kQueuedLayer, kReferenceLayer);
  GameObject* reference = Box("Reference", {2.0f, 1.0f, 0.0f});
  reference->SetLayer(kReferenceLayer);
  Rigidbody* built = reference->AddComponent<Rigidbody>();
  (void)built->velocity();  // builds the body before the impulses
  c.act(*built);
  GameObject* queued = Box("Queued", {2.0f, 1.0f, 0.0f});
  queued->SetLayer(kQueuedLayer);
  Rigidbody* fresh = queued->AddComponent<Rigidbody>();
  c.act(*fresh);
  const Vector3 v = fresh->velocity();
  EXPECT_GT(v.x, 0.5f) << c.what;  // pushed away from the centre
  EXPECT_GT(v.y, 0.5f) << c.what;  // and lifted by the upwards modifier
  EXPECT_EQ(v, built->velocity()) << c.what;
  Steps(10);
  EXPECT_EQ(fresh->transform()->position(), built->transform()->position()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsQueuedExplosion,
    testing::Values(
        QueuedCase{"one impulse", [](Rigidbody& rb) { Blast(rb); }},
        QueuedCase{"two impulses add up in order",
                   [](Rigidbody& rb) {
                     Blast(rb);
                     Blast(rb, 7.0f);
                   }},
        QueuedCase{"an impulse then a plain force",
                   [](Rigidbody& rb) {
                     Blast(rb);
                     rb.AddForce({0.0f, 0.0f, 3.0f}, ForceMode::VelocityChange);
                   }},
        QueuedCase{"disabled before the flush and enabled again keeps the impulse",
                   [](Rigidbody& rb) {
                     Blast(rb);
                     rb.SetEnabled(false);
                     rb.SetEnabled(true);
                   }}),
    [](const testing::TestParamInfo<QueuedCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(PhysicsQueuedExplosion, BodiesGoneBeforeTheFlushOrAtShutdownAreSafe) {
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 6; ++i) {
    Rigidbody* rb = Box("Cube", {static_cast<float>(i) + 1.0f, 1.0f, 0.0f})->AddComponent<Rigidbody>();
    Blast(*rb);
    bodies.push_back(rb);
  }
  Object::Destroy(bodies[1]->gameObject());
  bodies[3]->gameObject()->SetActive(false);
  Steps(2);  // the destroy happens at the end of the first frame, after its step
  for (int i : {0, 2, 4, 5}) EXPECT_GT(bodies[static_cast<std::size_t>(i)]->transform()->position().x, static_cast<float>(i) + 1.05f) << i;
  // One still waiting when the runtime shuts down.
  Blast(*Box("Last", {1.0f, 1.0f, 0.0f})->AddComponent<Rigidbody>());
}

}  // namespace
