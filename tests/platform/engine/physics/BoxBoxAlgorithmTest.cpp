// The box-box algorithm's early answer never hides a contact: its face test only ever calls
// boxes apart that Bullet's own test finds apart, and over many steps of boxes tumbling past one
// another its manifolds (with pairs apart answered by our dispatcher's own pass, and pairs now
// and then losing their algorithms) hold exactly the points of Bullet's own algorithm and
// dispatcher.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>

#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "engine/physics/BoxBoxAlgorithm.h"
#include "engine/physics/Dispatcher.h"

using Engine::detail::BoxBoxAlgorithm;
using Engine::detail::Dispatcher;
using Engine::detail::FaceSeparates;

namespace {

btTransform RandomPose(std::mt19937& random, float spread) {
  std::uniform_real_distribution<float> at(-spread, spread);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  btQuaternion q(unit(random), unit(random), unit(random), unit(random) + 1.5f);
  q.normalize();
  return btTransform(q, btVector3(at(random), at(random), at(random)));
}

struct Points final : btDiscreteCollisionDetectorInterface::Result {
  void setShapeIdentifiersA(int, int) override {}
  void setShapeIdentifiersB(int, int) override {}
  void addContactPoint(const btVector3&, const btVector3&, btScalar) override { ++count; }
  int count = 0;
};

TEST(BoxBoxAlgorithm, FaceTestCallsApartOnlyBoxesBulletFindsApart) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> half(0.05f, 0.8f);
  int apart = 0, touching = 0;
  for (int i = 0; i < 20000; ++i) {
    btBoxShape a(btVector3(half(random), half(random), half(random)));
    btBoxShape b(btVector3(half(random), half(random), half(random)));
    const btTransform ta = RandomPose(random, 1.0f), tb = RandomPose(random, 1.0f);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    Points points;
    btBoxBoxDetector(&a, &b).getClosestPoints(input, points, nullptr);
    const bool separated = FaceSeparates(a.getHalfExtentsWithMargin(), ta, b.getHalfExtentsWithMargin(), tb, 1e-3f);
    if (separated) {
      ++apart;
      EXPECT_EQ(points.count, 0) << "case " << i;
    }
    touching += points.count > 0;
  }
  // Both answers are common among these pairs, so the check above means something.
  EXPECT_GT(apart, 2000);
  EXPECT_GT(touching, 2000);
}

// A collision world of boxes, with Bullet's box-box algorithm and dispatcher or ours.
struct BoxWorld {
  explicit BoxWorld(bool ours, int boxes)
      : dispatcher(ours ? std::make_unique<Dispatcher>(&config) : std::make_unique<btCollisionDispatcher>(&config)),
        world(dispatcher.get(), &broadphase, &config) {
    if (ours) dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &create);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> half(0.1f, 0.6f);
    for (int i = 0; i < boxes; ++i) {
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(half(random), half(random), half(random))));
      objects.push_back(std::make_unique<btCollisionObject>());
      objects.back()->setCollisionShape(shapes.back().get());
      objects.back()->setUserIndex(i);
      world.addCollisionObject(objects.back().get());
    }
  }
  ~BoxWorld() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  // Points per pair of boxes (by index): position on B, normal and distance.
  std::map<std::pair<int, int>, std::vector<float>> Contacts() {
    std::map<std::pair<int, int>, std::vector<float>> out;
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
      const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
      auto& values = out[{manifold->getBody0()->getUserIndex(), manifold->getBody1()->getUserIndex()}];
      for (int p = 0; p < manifold->getNumContacts(); ++p) {
        const btManifoldPoint& pt = manifold->getContactPoint(p);
        for (int k = 0; k < 3; ++k) values.push_back(pt.getPositionWorldOnB()[k]);
        for (int k = 0; k < 3; ++k) values.push_back(pt.m_normalWorldOnB[k]);
        values.push_back(pt.getDistance());
      }
    }
    return out;
  }

  btDefaultCollisionConfiguration config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  btCollisionWorld world;
  BoxBoxAlgorithm::CreateFunc create;
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
};

TEST(BoxBoxAlgorithm, ManifoldsMatchBulletsOwnStepByStep) {
  constexpr int kBoxes = 60;
  BoxWorld bullet(false, kBoxes), ours(true, kBoxes);
  // Each box drifts and spins through a small space, meeting and leaving others.
  std::mt19937 random(3);
  std::vector<btTransform> pose(kBoxes), drift(kBoxes);
  for (int i = 0; i < kBoxes; ++i) {
    pose[static_cast<std::size_t>(i)] = RandomPose(random, 2.5f);
    drift[static_cast<std::size_t>(i)] = RandomPose(random, 0.03f);
  }
  int withPoints = 0;
  for (int step = 0; step < 300; ++step) {
    for (int i = 0; i < kBoxes; ++i) {
      auto& p = pose[static_cast<std::size_t>(i)];
      p = p * drift[static_cast<std::size_t>(i)];
      if (p.getOrigin().length() > 3.0f) p.setOrigin(-0.9f * p.getOrigin());  // wraps around
      bullet.objects[static_cast<std::size_t>(i)]->setWorldTransform(p);
      ours.objects[static_cast<std::size_t>(i)]->setWorldTransform(p);
    }
    // Now and then every pair loses its algorithm (as when an object's proxy is refreshed): the
    // next pass makes new ones, manifolds included, for pairs apart as well.
    if (step % 50 == 25)
      for (BoxWorld* w : {&bullet, &ours}) {
        btOverlappingPairCache* cache = w->world.getPairCache();
        btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) cache->cleanOverlappingPair(pairs[i], w->dispatcher.get());
      }
    bullet.world.performDiscreteCollisionDetection();
    ours.world.performDiscreteCollisionDetection();
    const auto expected = bullet.Contacts();
    ASSERT_EQ(ours.Contacts(), expected) << "step " << step;
    for (const auto& [pair, values] : expected) withPoints += !values.empty();
  }
  EXPECT_GT(withPoints, 1000);
}

}  // namespace
