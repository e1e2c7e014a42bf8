// Bodies on a layer that ignores itself are kept apart from one another in the broad phase:
// they still meet everything else (bodies of another such layer included), rays and sweeps still
// find them, and a change of layer or of the collision matrix puts them back with the others.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace Engine;

namespace {

// Checks that bodies on a layer set to ignore itself pass through one another yet still meet other
// things. The parameterised test drops one box above another and reads from its resting height
// whether they met, with the layer or the collision matrix changed before or after the bodies
// enter the world. The remaining tests drop a large pile, move a listening probe along a row of
// such bodies, and aim rays and a sweep at one. Each test sets the matrix it needs for itself.
constexpr int kDebris = 8;
constexpr int kOther = 9;

// One way of setting up the two boxes. The two callbacks put a change either before the bodies
// exist or after they have been simulated, so both the first sorting of a body and its later
// re-sorting are covered.
struct StackCase {
  const char* what;
  std::function<void()> before;  // before the two boxes are made
  std::function<void(Rigidbody& lower, Rigidbody& upper)> after;  // after one step
  float upperRestsAt;  // 0.5: fell through the lower box onto the ground; 1.5: stacked on it
};
// GoogleTest finds this by argument lookup and prints the case's text in place of its raw bytes.
void PrintTo(const StackCase& c, std::ostream* os) { *os << c.what; }

class PhysicsSelfIgnoringLayer : public PhysicsTest::Fixture, public testing::WithParamInterface<StackCase> {};

TEST_P(PhysicsSelfIgnoringLayer, UpperBoxStacksOnlyWhenTheLayersMeet) {
  const StackCase& c = GetParam();
  c.before();
  Ground();
  Rigidbody* lower = FallingBox("Lower", {0.0f, 0.5f, 0.0f});
  Rigidbody* upper = FallingBox("Upper", {0.0f, 3.0f, 0.0f});
  lower->gameObject()->SetLayer(kDebris);
  upper->gameObject()->SetLayer(kDebris);
  // Takes both bodies into the simulation before the late change is made. In the kinematic case
  // the upper box also falls for this one step, about 0.002, before it is held, which is why its
  // expected height is slightly under 3.
  Steps(1);
  c.after(*lower, *upper);
  Steps(120);
  // The lower box rests on the ground in every case, so a wrong height here means the ground
  // contact was lost along with the ignored one.
  EXPECT_NEAR(lower->transform()->position().y, 0.5f, 0.05f) << c.what;
  EXPECT_NEAR(upper->transform()->position().y, c.upperRestsAt, 0.05f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsSelfIgnoringLayer,
    testing::Values(
        StackCase{"the layer meets itself", [] {}, [](Rigidbody&, Rigidbody&) {}, 1.5f},
        StackCase{"the layer ignores itself", [] { Physics::IgnoreLayerCollision(kDebris, kDebris); },
                  [](Rigidbody&, Rigidbody&) {}, 0.5f},
        StackCase{"ignoring begins after the bodies were made", [] {},
                  [](Rigidbody&, Rigidbody&) { Physics::IgnoreLayerCollision(kDebris, kDebris); }, 0.5f},
        StackCase{"ignoring ends after the bodies were made", [] { Physics::IgnoreLayerCollision(kDebris, kDebris); },
                  [](Rigidbody&, Rigidbody&) { Physics::IgnoreLayerCollision(kDebris, kDebris, false); }, 1.5f},
        StackCase{"the upper box moves to a layer that meets the lower one",
                  [] { Physics::IgnoreLayerCollision(kDebris, kDebris); },
                  [](Rigidbody&, Rigidbody& upper) { upper.gameObject()->SetLayer(kOther); }, 1.5f},
        StackCase{"two layers that ignore themselves but meet each other",
                  [] {
                    // Each layer ignores only itself. The pair of 8 with 9 is left colliding, so
                    // the boxes must still stack once the upper one changes layer.
                    Physics::IgnoreLayerCollision(kDebris, kDebris);
                    Physics::IgnoreLayerCollision(kOther, kOther);
                  },
                  [](Rigidbody&, Rigidbody& upper) { upper.gameObject()->SetLayer(kOther); }, 1.5f},
        StackCase{"the upper box becomes kinematic and stays put",
                  [] { Physics::IgnoreLayerCollision(kDebris, kDebris); },
                  [](Rigidbody&, Rigidbody& upper) { upper.SetIsKinematic(true); }, 3.0f - 0.5f * 9.81f * 0.02f * 0.02f}),
    [](const testing::TestParamInfo<StackCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(PhysicsSelfIgnoringLayer, APileFallsThroughItselfOntoTheGround) {
  Physics::IgnoreLayerCollision(kDebris, kDebris);
  Ground();
  std::vector<Rigidbody*> pile;
  for (int i = 0; i < 216; ++i) {
    // Fills a 6 by 6 by 6 block: x changes fastest, then z, then height. For example, i = 215
    // gives x = 4, y = 1 + 0.8 * 5 = 5 and z = 4.
    Rigidbody* b = FallingBox("Debris", {0.8f * static_cast<float>(i % 6), 1.0f + 0.8f * static_cast<float>(i / 36),
                                          0.8f * static_cast<float>((i / 6) % 6)});
    // Set before the first step, so the overlapping boxes are not pushed apart while still on the
    // default layer.
    b->gameObject()->SetLayer(kDebris);
    pile.push_back(b);
  }
  Steps(150);
  for (Rigidbody* b : pile) EXPECT_NEAR(b->transform()->position().y, 0.5f, 0.05f);
}

// Listens for trigger entries, as the game's missile does.
class EntryLog final : public Component {
 public:
  explicit EntryLog(std::vector<std::string>& log) : log_(log) {}
  // Notes just the other object's name, so the log reads as the list of bodies in the order they
  // were met.
  void OnTriggerEnter(Collider& other) override { log_.push_back(other.gameObject()->name()); }

 private:
  std::vector<std::string>& log_;
};

TEST_F(PhysicsSelfIgnoringLayer, AProbeMeetsEachBodyKeptApartThatItPasses) {
  Physics::IgnoreLayerCollision(kDebris, kDebris);
  std::vector<Rigidbody*> row;
  for (int i = 0; i < 30; ++i) {
    Rigidbody* b = FallingBox("Debris" + std::to_string(i), {2.0f * static_cast<float>(i), 0.0f, 0.0f});
    b->gameObject()->SetLayer(kDebris);
    // There is no ground in this test; without gravity the bodies stay at y = 0, on the probe's
    // path.
    b->SetUseGravity(false);
    row.push_back(b);
  }
  Steps(1);
  // Bodies leaving the world in between: the rest must still be met.
  std::vector<std::string> expected;
  // Hides bodies 1, 4, 7 and so on up to 28, ten of the thirty, after a step has taken them all
  // in. The twenty left are expected in row order, which is the order in which the probe reaches
  // them.
  for (int i = 0; i < 30; ++i)
    if (i % 3 == 1)
      row[static_cast<std::size_t>(i)]->gameObject()->SetActive(false);
    else
      expected.push_back("Debris" + std::to_string(i));
  // Hides the fixture's log of the same name; the probe writes into this one.
  std::vector<std::string> log;
  GameObject* probe = GameObject::Create("Probe");
  probe->transform()->SetPosition({-2.0f, 0.0f, 0.0f});
  Rigidbody* body = probe->AddComponent<Rigidbody>();
  body->SetIsKinematic(true);
  probe->AddComponent<SphereCollider>()->SetIsTrigger(true);
  probe->AddComponent<EntryLog>(log);
  // The probe goes from x = -2 to -2 + 0.5 * 124 = 60, past the last body at 58. Moving half a
  // unit at a time, it cannot jump over a box one unit wide.
  for (int step = 0; step < 125; ++step) {
    probe->transform()->SetPosition({-2.0f + 0.5f * static_cast<float>(step), 0.0f, 0.0f});
    Steps(1);
  }
  // Equal lists mean that no body was missed, met twice or met after it was hidden.
  EXPECT_EQ(log, expected);
}

TEST_F(PhysicsSelfIgnoringLayer, RaysFindBodiesKeptApart) {
  Physics::IgnoreLayerCollision(kDebris, kDebris);
  Ground();
  Rigidbody* body = FallingBox("Debris", {2.0f, 4.0f, 0.0f});
  body->gameObject()->SetLayer(kDebris);
  body->SetUseGravity(false);
  Steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({2.0f, 10.0f, 0.0f}, Vec3::down, hit, 20.0f));
  EXPECT_EQ(hit.rigidbody, body);
  // The body is centred at y = 4 and one unit high, so its top is at 4.5. The ray is long enough
  // to go on to the ground, which gives the second hit below.
  EXPECT_NEAR(hit.point.y, 4.5f, 1e-3f);
  EXPECT_EQ(Physics::RaycastAll({2.0f, 10.0f, 0.0f}, Vec3::down, 20.0f).size(), 2u);  // the body and the ground
  ASSERT_TRUE(Physics::SphereCast({2.0f, 10.0f, 0.0f}, 0.25f, Vec3::down, hit, 20.0f));
  EXPECT_EQ(hit.rigidbody, body);
}

}  // namespace
