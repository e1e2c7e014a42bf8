// Transform math: Euler conventions, world/local round trips, re-parenting, look-at, rotate.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "EngineTestSupport.h"

namespace {

using Engine::Vector3;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(glm::distance(actual, expected), 0.0f, tolerance)
      << "actual (" << actual.x << ", " << actual.y << ", " << actual.z << ") expected (" << expected.x << ", "
      << expected.y << ", " << expected.z << ")";
}

class TransformMath : public EngineTest::EngineFixture {
 protected:
  Engine::Transform* Make(const std::string& name, Engine::Transform* parent = nullptr) {
    auto* t = Engine::GameObject::Create(name)->transform();
    if (parent) t->SetParent(parent, false);
    return t;
  }
};

struct EulerCase {
  Vector3 euler;
  Vector3 forward;  // where (0, 0, 1) ends up
  Vector3 up;       // where (0, 1, 0) ends up
};

TEST(Euler, AxesFollowTheEngineConvention) {
  const EulerCase cases[] = {
      {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},   // yaw right
      {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // pitch down
      {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},  // roll left
      {{90, 90, 0}, {0, -1, 0}, {1, 0, 0}},
      {{0, 90, 90}, {1, 0, 0}, {0, 0, 1}},  // Z first, then Y
  };
  for (const auto& c : cases) {
    const Engine::Quaternion q = Engine::Euler(c.euler);
    ExpectNear(q * Engine::Vec3::forward, c.forward);
    ExpectNear(q * Engine::Vec3::up, c.up);
  }
}

TEST(Euler, AnglesRoundTripInZeroTo360) {
  const Vector3 cases[] = {{10, 20, 30}, {350, 0, 0}, {0, 270, 0}, {45, 135, 300}, {0, 0, 0}, {89, 10, 0}};
  for (const auto& e : cases) {
    const Vector3 back = Engine::EulerAngles(Engine::Euler(e));
    EXPECT_NEAR(Engine::Angle(Engine::Euler(back), Engine::Euler(e)), 0.0f, 1e-2f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
  ExpectNear(Engine::EulerAngles(Engine::Euler(0, -30, 0)), {0, 330, 0}, 1e-3f);
}

// Non-uniform scale under a rotated child: the world matrix has skew, and points still map
// exactly as the matrices say, both ways.
TEST_F(TransformMath, PointsFollowTheMatricesThroughScaledAndRotatedParents) {
  auto* a = Make("a");
  a->SetPosition({1, -2, 3});
  a->SetRotation(Engine::Euler(25, -60, 10));
  a->SetLocalScale({2, 3, 0.5f});
  auto* b = Make("b", a);
  b->SetLocalPosition({0.5f, 1, -2});
  b->SetLocalRotation(Engine::Euler(0, 45, 30));
  b->SetLocalScale({1, 0.25f, 4});
  for (const Vector3& p : {Vector3(0, 0, 0), Vector3(1, 2, 3), Vector3(-4, 0.5f, 7)}) {
    ExpectNear(b->TransformPoint(p), Vector3(b->localToWorldMatrix() * Engine::Vector4(p, 1.0f)), 1e-4f);
    ExpectNear(b->InverseTransformPoint(p), Vector3(b->worldToLocalMatrix() * Engine::Vector4(p, 1.0f)), 1e-4f);
  }
  b->SetPositionAndRotation({3, 3, 3}, Engine::Euler(0, 90, 0));
  ExpectNear(b->position(), {3, 3, 3}, 1e-4f);
  EXPECT_GT(std::abs(glm::dot(b->rotation(), Engine::Euler(0, 90, 0))), 1.0f - 1e-5f);
}

TEST_F(TransformMath, PointsAndDirectionsRoundTripThroughNestedParents) {
  auto* a = Make("a");
  a->SetPosition({1, 2, 3});
  a->SetRotation(Engine::Euler(10, 40, 0));
  a->SetLocalScale({2, 2, 2});
  auto* b = Make("b", a);
  b->SetLocalPosition({0, 1, 0});
  b->SetLocalRotation(Engine::Euler(0, 0, 30));
  const Vector3 p{0.5f, -1.0f, 4.0f};
  ExpectNear(b->InverseTransformPoint(b->TransformPoint(p)), p);
  ExpectNear(b->InverseTransformDirection(b->TransformDirection(p)), p);
  ExpectNear(b->position(), a->TransformPoint({0, 1, 0}));
  // A child's world position follows its parent's scale.
  ExpectNear(b->position() - a->position(), a->rotation() * Vector3(0, 2, 0));
  ExpectNear(b->lossyScale(), {2, 2, 2});
}

TEST_F(TransformMath, SetParentKeepsWorldPoseOrLocalPose) {
  auto* parent = Make("parent");
  parent->SetPosition({5, 0, 0});
  parent->SetRotation(Engine::Euler(0, 90, 0));
  parent->SetLocalScale({2, 1, 1});

  auto* kept = Make("kept");
  kept->SetPosition({1, 1, 1});
  kept->SetRotation(Engine::Euler(0, 30, 0));
  kept->SetParent(parent, true);
  ExpectNear(kept->position(), {1, 1, 1});
  EXPECT_NEAR(Engine::Angle(kept->rotation(), Engine::Euler(0, 30, 0)), 0.0f, 1e-3f);
  ExpectNear(kept->lossyScale(), {1, 1, 1});

  auto* local = Make("local");
  local->SetPosition({1, 0, 0});
  local->SetParent(parent, false);
  ExpectNear(local->localPosition(), {1, 0, 0});
  ExpectNear(local->position(), parent->TransformPoint({1, 0, 0}));

  kept->SetParent(nullptr, true);
  ExpectNear(kept->position(), {1, 1, 1});
  EXPECT_EQ(parent->childCount(), 1);
}

TEST_F(TransformMath, ParentingUnderADescendantIsRefused) {
  auto* a = Make("a");
  auto* b = Make("b", a);
  Engine::ScopedLogCapture capture;
  a->SetParent(b);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), a);
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "child of itself"));
}

TEST_F(TransformMath, LookAtPointsForwardAndKeepsUpright) {
  auto* t = Make("t");
  t->SetPosition({1, 1, 1});
  t->LookAt({4, 1, 5});
  ExpectNear(t->forward(), glm::normalize(Vector3(3, 0, 4)));
  ExpectNear(t->up(), {0, 1, 0});
  t->LookAt({1, 5, 1.0001f});  // almost straight up: still a valid rotation
  EXPECT_NEAR(glm::length(t->forward()), 1.0f, 1e-4f);
  EXPECT_GT(t->forward().y, 0.99f);
}

TEST_F(TransformMath, RotateInSelfAndWorldSpaceDiffer) {
  auto* self = Make("self");
  auto* world = Make("world");
  for (auto* t : {self, world}) t->SetRotation(Engine::Euler(0, 0, 90));
  self->Rotate({0, 90, 0}, Engine::Space::Self);
  world->Rotate({0, 90, 0}, Engine::Space::World);
  // Own Y after a 90 degree roll is world -X: a turn about it leaves forward pointing up.
  ExpectNear(self->forward(), {0, 1, 0});
  ExpectNear(world->forward(), {1, 0, 0});
}

TEST_F(TransformMath, LocalEulerAnglesKeepOnlyTheYaw) {
  auto* t = Make("t");
  t->LookAt({-1, 0, -1});
  const Vector3 e = t->localEulerAngles();
  t->SetLocalEulerAngles({0, e.y, 0});
  ExpectNear(t->localEulerAngles(), {0, 225, 0}, 1e-3f);
}

}  // namespace

namespace {

TEST_F(TransformMath, ChangeCountGrowsForTheMovedTransformAndItsDescendantsOnly) {
  auto* a = Make("a");
  auto* b = Make("b", a);
  auto* other = Make("other");
  const auto before = std::tuple{a->changeCount(), b->changeCount(), other->changeCount()};
  a->SetPosition({1, 0, 0});
  EXPECT_GT(a->changeCount(), std::get<0>(before));
  EXPECT_GT(b->changeCount(), std::get<1>(before));
  EXPECT_EQ(other->changeCount(), std::get<2>(before));
  const auto bBefore = b->changeCount();
  b->SetParent(other);  // a new parent changes the world pose too
  EXPECT_GT(b->changeCount(), bBefore);
}

// World poses are kept between asks: every kind of change up the chain must show at once.
TEST_F(TransformMath, WorldPoseFollowsEveryChangeUpTheChain) {
  auto* a = Make("a");
  auto* b = Make("b", a);
  auto* c = Make("c", b);
  auto* other = Make("other");
  other->SetPositionAndRotation({0, 5, 0}, Engine::Euler(0, 0, 90));
  c->SetLocalPosition({1, 2, 3});
  c->SetLocalRotation(Engine::Euler(10, 20, 30));
  auto expectFromMatrices = [&](const char* step) {
    SCOPED_TRACE(step);
    ExpectNear(c->position(), Vector3(c->parent()->localToWorldMatrix() * Engine::Vector4(c->localPosition(), 1.0f)));
    EXPECT_NEAR(Engine::Angle(c->rotation(), c->parent()->rotation() * c->localRotation()), 0.0f, 1e-2f);
  };
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"grandparent moved", [&] { a->SetPosition({4, 0, 0}); }},
      {"grandparent turned", [&] { a->SetRotation(Engine::Euler(0, 90, 0)); }},
      {"grandparent scaled", [&] { a->SetLocalScale({2, 1, 3}); }},
      {"parent moved and turned", [&] { b->SetPositionAndRotation({0, 1, 0}, Engine::Euler(45, 0, 0)); }},
      {"parent given a new parent", [&] { b->SetParent(other, false); }},
      {"itself moved to another parent", [&] { c->SetParent(a, false); }},
      {"new parent moved", [&] { a->Translate({0, 0, 2}); }},
  };
  for (const auto& [step, change] : changes) {
    expectFromMatrices("before");  // asked first, so that a stale answer would be kept
    change();
    expectFromMatrices(step);
  }
}

TEST_F(TransformMath, ParentChangeIsAnnouncedToTheMovedSubtree) {
  struct Watcher : Engine::Component {
    int calls = 0;
    void OnTransformParentChanged() override { ++calls; }
  };
  auto* a = Make("a");
  auto* b = Make("b", a);
  auto* onA = a->gameObject()->AddComponent<Watcher>();
  auto* onB = b->gameObject()->AddComponent<Watcher>();
  auto* target = Make("target");
  auto* onTarget = target->gameObject()->AddComponent<Watcher>();
  a->SetParent(target);
  EXPECT_EQ(onA->calls, 1);
  EXPECT_EQ(onB->calls, 1);
  EXPECT_EQ(onTarget->calls, 0);
}

}  // namespace
