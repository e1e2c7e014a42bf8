// Our solver and dispatcher, which fetch memory ahead of Bullet's passes, leave every body of a
// tumbling pile exactly where Bullet's own solver and dispatcher leave it, step after step.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/BoxBoxAlgorithm.h"
#include "engine/physics/Dispatcher.h"
#include "engine/physics/Solver.h"

namespace {

// A pile of boxes dropped on a floor, in a world with Bullet's solver and dispatcher or ours.
struct Pile {
  explicit Pile(bool ours)
      : dispatcher(ours ? std::make_unique<Engine::detail::Dispatcher>(&config)
                        : std::make_unique<btCollisionDispatcher>(&config)),
        solver(ours ? std::make_unique<Engine::detail::Solver>() : std::make_unique<btSequentialImpulseConstraintSolver>()),
        world(dispatcher.get(), &broadphase, solver.get(), &config) {
    if (ours) dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &create);
    world.setGravity(btVector3(0, -9.81f, 0));
    Add(0.0f, btTransform::getIdentity(), floorShape);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> at(-1.5f, 1.5f);
    std::uniform_real_distribution<float> turn(-1.0f, 1.0f);
    for (int i = 0; i < 150; ++i) {
      btQuaternion q(turn(random), turn(random), turn(random), 1.5f);
      q.normalize();
      Add(1.0f, btTransform(q, btVector3(at(random), 1.0f + 0.6f * static_cast<float>(i / 9), at(random))), cubeShape);
    }
  }
  ~Pile() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  void Add(float mass, const btTransform& pose, btBoxShape& shape) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f) shape.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
    info.m_startWorldTransform = pose;
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
  }
  // Every body's pose and velocities, as raw floats.
  std::vector<float> State() const {
    std::vector<float> out;
    for (const auto& b : bodies) {
      const btTransform& t = b->getWorldTransform();
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.push_back(t.getBasis()[r][c]);
      for (int k = 0; k < 3; ++k) out.push_back(t.getOrigin()[k]);
      for (int k = 0; k < 3; ++k) out.push_back(b->getLinearVelocity()[k]);
      for (int k = 0; k < 3; ++k) out.push_back(b->getAngularVelocity()[k]);
    }
    return out;
  }

  btDefaultCollisionConfiguration config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  btDiscreteDynamicsWorld world;
  Engine::detail::BoxBoxAlgorithm::CreateFunc create;
  btBoxShape floorShape{btVector3(20.0f, 0.5f, 20.0f)};
  btBoxShape cubeShape{btVector3(0.25f, 0.25f, 0.25f)};
  std::vector<std::unique_ptr<btRigidBody>> bodies;
};

TEST(Solver, APileEndsExactlyWhereBulletsOwnPutsIt) {
  Pile bullet(false), ours(true);
  int contacts = 0;
  for (int step = 0; step < 240; ++step) {
    bullet.world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
    ours.world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
    const std::vector<float> expected = bullet.State(), got = ours.State();
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)), 0) << "step " << step;
    for (int m = 0; m < bullet.dispatcher->getNumManifolds(); ++m)
      contacts += bullet.dispatcher->getManifoldByIndexInternal(m)->getNumContacts();
  }
  // The cubes landed and piled up: the solver had contacts to work on all along.
  EXPECT_GT(contacts, 100000);
}

}  // namespace
