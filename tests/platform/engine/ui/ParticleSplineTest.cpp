// Particle playback and the spline path follower.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/path/SplineFollower.h"

namespace {

using namespace Engine;

// Steps frames by hand to check when a particle system counts as playing and where a spline
// follower stands after a known time. Each object is made with its component and set up before the
// next frame runs. Expected positions come from speed times elapsed time along the path.
class ParticleTest : public EngineTest::EngineFixture {};

TEST_F(ParticleTest, PlayCountsAndANonLoopingSystemStopsAfterItsDuration) {
  auto* system = GameObject::Create("muzzle")->AddComponent<ParticleSystem>();
  system->duration = 0.5f;
  EXPECT_FALSE(system->isPlaying());
  system->Play();
  system->Play();  // restarts
  EXPECT_EQ(system->playCount(), 2);
  // 0.4 of the 0.5 seconds have passed; the next frame reaches 0.6 and ends playback.
  Frames(2, 0.2f);
  EXPECT_TRUE(system->isPlaying());
  Frame(0.2f);
  EXPECT_FALSE(system->isPlaying());

  system->loop = true;
  system->Play();
  // Two seconds is four times the duration, so only looping can keep it playing.
  Frames(10, 0.2f);
  EXPECT_TRUE(system->isPlaying());
  system->Stop();
  EXPECT_FALSE(system->isPlaying());
  // Only calls to Play count: two before and one here. Loop rounds and Stop add nothing.
  EXPECT_EQ(system->playCount(), 3);
}

class SplineTest : public EngineTest::EngineFixture {
 protected:
  // Points and speed are filled in after the component is added, so they must be in place before
  // the first frame runs.
  SplineFollower& NewFollower(std::vector<Vector3> points, float speed) {
    auto* follower = GameObject::Create("copter")->AddComponent<SplineFollower>();
    follower->points = std::move(points);
    follower->speed = speed;
    return *follower;
  }
};

TEST_F(SplineTest, MovesAtConstantSpeedAlongStraightAndCurvedPaths) {
  struct Case {
    const char* name;
    std::vector<Vector3> points;
  };
  const Case cases[] = {{"straight", {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}}},
                        {"curved", {{0, 0, 0}, {10, 0, 10}, {0, 0, 20}, {-10, 5, 30}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SplineFollower& follower = NewFollower(c.points, 6.0f);
    // One frame first, so that the first measured step starts from a position on the path.
    Frame();
    Vector3 last = follower.transform()->position();
    for (int i = 0; i < 60; ++i) {
      Frame();
      const Vector3 now = follower.transform()->position();
      // A step is 6/60 = 0.1 units, with one percent allowed. Sixty steps cover about 6 units,
      // well short of either path's end.
      EXPECT_NEAR(glm::distance(now, last), 6.0f * kFrame, 0.01f * 6.0f * kFrame);
      // Facing the way it moves.
      EXPECT_GT(glm::dot(follower.transform()->forward(), glm::normalize(now - last)), 0.999f);
      last = now;
    }
    Object::DestroyImmediate(follower.gameObject());
  }
}

TEST_F(SplineTest, DisablingStopsWhereItIsAndEnablingResumes) {
  SplineFollower& follower = NewFollower({{0, 0, 0}, {0, 0, 10}}, 1.0f);
  Frames(30);
  const Vector3 stopped = follower.transform()->position();
  follower.SetEnabled(false);
  Frames(30);
  EXPECT_EQ(follower.transform()->position(), stopped);
  follower.SetEnabled(true);
  Frames(30);
  // Half a second at speed 1 adds 0.5. Time spent disabled must not count, or the gain would be
  // about 1.
  EXPECT_NEAR(follower.transform()->position().z, stopped.z + 0.5f, 1e-3f);
}

TEST_F(SplineTest, OpenPathEndModes) {
  // Six units of travel on a path of four: Stop stays at 4, Loop starts over and reaches 6 - 4 =
  // 2, and PingPong turns back to 4 - 2 = 2.
  struct Case {
    SplineFollower::Mode mode;
    float expectedZ;
  };
  // 4 units long, 6 seconds at 1 unit per second.
  for (const Case c : {Case{SplineFollower::Mode::Stop, 4.0f}, Case{SplineFollower::Mode::Loop, 2.0f},
                       Case{SplineFollower::Mode::PingPong, 2.0f}}) {
    SplineFollower& follower = NewFollower({{0, 0, 0}, {0, 0, 4}}, 1.0f);
    follower.mode = c.mode;
    Frames(60, 0.1f);
    EXPECT_NEAR(follower.transform()->position().z, c.expectedZ, 1e-3f) << static_cast<int>(c.mode);
    // Loop and PingPong end at the same z here, so only the facing tells them apart.
    if (c.mode == SplineFollower::Mode::PingPong) {
      EXPECT_LT(follower.transform()->forward().z, -0.99f);  // on its way back
    }
    if (c.mode == SplineFollower::Mode::Stop) {
      EXPECT_TRUE(follower.reachedEnd());
    }
    Object::DestroyImmediate(follower.gameObject());
  }
}

}  // namespace
