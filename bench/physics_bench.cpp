// Physics through the engine layer, side by side with plain Bullet doing the same work.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "engine/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"

using namespace Engine;

namespace {

// A block of unit cubes, nx * ny * nz, cube centres at integer coordinates from the origin.
struct EngineBlock {
  // The runtime member is initialised before this body runs, so it exists when the objects are
  // created. Cubes are stored with z running fastest: cube (x, y, z) is at (x * ny + y) * nz + z,
  // so in a 20x20x20 block (1, 2, 3) is at 443. PlainBlock uses the same order, so an index means
  // the same place in both.
  explicit EngineBlock(int nx, int ny, int nz) : runtime(BenchRunOptions("physics-bench")) {
    for (int x = 0; x < nx; ++x)
      for (int y = 0; y < ny; ++y)
        for (int z = 0; z < nz; ++z) {
          GameObject* go = GameObject::Create("Cube");
          go->transform()->SetPosition({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
          cubes.push_back(go->AddComponent<BoxCollider>());
        }
    // Takes the first step here, so benchmarks that build the block before their loop don't time
    // it.
    runtime.Step(0.02f);
  }
  Runtime runtime;
  std::vector<BoxCollider*> cubes;
};

// The world keeps raw pointers to the objects and bodies, while the two vectors own them. All
// cubes share the one box shape.
struct PlainBlock {
  PlainBlock(int nx, int ny, int nz, bool keepStaticOut) {
    world.setGravity(btVector3(0, -9.81f, 0));
    // With forced updates off, Bullet refreshes bounding boxes only for active objects. That skips
    // the cubes only because they are also marked as sleeping below; a new collision object starts
    // out active.
    world.setForceUpdateAllAabbs(!keepStaticOut);
    for (int x = 0; x < nx; ++x)
      for (int y = 0; y < ny; ++y)
        for (int z = 0; z < nz; ++z) {
          auto obj = std::make_unique<btCollisionObject>();
          obj->setCollisionShape(&box);
          // Must come before the object is added: its broad-phase box is computed on adding, and a
          // sleeping cube's box is not refreshed by later steps.
          obj->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(btScalar(x), btScalar(y), btScalar(z))));
          obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
          if (keepStaticOut) obj->setActivationState(ISLAND_SLEEPING);
          // The mask leaves out the static group, so neighbouring cubes, whose faces touch, form
          // no pairs with one another.
          world.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
          objects.push_back(std::move(obj));
        }
    // Zero substeps makes Bullet take exactly one step of the given length, with no accumulated
    // time or splitting.
    world.stepSimulation(0.02f, 0, 0.02f);
  }
  // Turns static object `index` into a unit-mass body at the same place, as our layer does
  // when a collider gets a body.
  btRigidBody& MakeDynamic(std::size_t index) {
    // The slot is emptied, not erased, so other indices stay valid. Calling this twice with one
    // index would dereference null.
    auto& obj = objects[index];
    // A copy, because the object that holds the transform is freed two lines below.
    const btTransform t = obj->getWorldTransform();
    world.removeCollisionObject(obj.get());
    obj.reset();
    btVector3 inertia;
    // For a unit cube of mass 1 this gives (1 + 1) / 12, about 0.167, on each axis.
    box.calculateLocalInertia(1.0f, inertia);
    auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &box, inertia));
    body->setWorldTransform(t);
    // Uses Bullet's default filter for a dynamic body, so it collides with the static cubes and
    // with other bodies.
    world.addRigidBody(body.get());
    bodies.push_back(std::move(body));
    return *bodies.back();
  }
  // Takes everything out of the world first, because the vectors are destroyed before the world
  // and it would otherwise hold dangling pointers. Slots emptied by MakeDynamic are skipped.
  ~PlainBlock() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& o : objects)
      if (o) world.removeCollisionObject(o.get());
  }
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  // Declared after the four parts it points to, so it is built after them and destroyed before
  // them.
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
};

constexpr float kStep = 0.02f;

// ---- at-rest step ----

void BM_Engine_StepAtRest(benchmark::State& state) {
  // The argument sets two sides and the third stays at 20: 20 gives 8,000 cubes and 40 gives
  // 32,000.
  const int nx = static_cast<int>(state.range(0));
  EngineBlock block(nx, nx, 20);
  for (auto _ : state) block.runtime.Step(kStep);
  state.counters["cubes"] = static_cast<double>(block.cubes.size());
}
BENCHMARK(BM_Engine_StepAtRest)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_Plain_StepAtRest(benchmark::State& state) {
  const int nx = static_cast<int>(state.range(0));
  PlainBlock block(nx, nx, 20, state.range(1) != 0);
  for (auto _ : state) block.world.stepSimulation(kStep, 0, kStep);
}
// The second argument is keepStaticOut. The {20, 0} run shows what refreshing the bounding boxes
// of all 8,000 static cubes adds to a step.
BENCHMARK(BM_Plain_StepAtRest)->Args({20, 1})->Args({40, 1})->Args({20, 0})->Unit(benchmark::kMillisecond);

// ---- queries ----

const Vector3 kInside{10.2f, 10.3f, 10.1f};

void BM_Engine_Raycast(benchmark::State& state) {
  EngineBlock block(20, 20, 20);
  RaycastHit hit;
  // The ray starts above the block and meets the top face of cube (10, 19, 10) at y = 19.5, after
  // 10.5 units.
  for (auto _ : state) benchmark::DoNotOptimize(Physics::Raycast({10.3f, 30.0f, 10.2f}, Vec3::down, hit, 100.0f));
}
BENCHMARK(BM_Engine_Raycast)->Unit(benchmark::kMicrosecond);

void BM_Plain_Raycast(benchmark::State& state) {
  PlainBlock block(20, 20, 20, true);
  for (auto _ : state) {
    // The end is 100 units below the start, matching the engine's ray. The callback remembers the
    // closest hit so far, so a reused one would start out limited by the previous pass.
    btCollisionWorld::ClosestRayResultCallback cb(btVector3(10.3f, 30.0f, 10.2f), btVector3(10.3f, -70.0f, 10.2f));
    block.world.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
    benchmark::DoNotOptimize(cb.hasHit());
  }
}
BENCHMARK(BM_Plain_Raycast)->Unit(benchmark::kMicrosecond);

void BM_Engine_OverlapSphere(benchmark::State& state) {
  EngineBlock block(20, 20, 20);
  // The argument is in hundredths: 75 is a radius of 0.75 and 500 is 5.
  const float r = static_cast<float>(state.range(0)) / 100.0f;
  std::size_t hits = 0;
  for (auto _ : state) {
    auto found = Physics::OverlapSphere(kInside, r);
    hits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_Engine_OverlapSphere)->Arg(75)->Arg(500)->Unit(benchmark::kMicrosecond);

// Broad-phase box query, then an exact sphere-box test on each candidate.
struct AabbCollector final : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    // Bullet's world stores the collision object itself as the proxy's client pointer, which makes
    // this cast valid.
    candidates.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::vector<const btCollisionObject*> candidates;
};

// Moves the centre into the cube's space, clamps it to the cube to get the nearest point, and
// compares squared distances. With centre (10.2, 10.3, 10.1) and r = 0.75, cube (9, 10, 10) gives
// 0.7 squared = 0.49 against 0.5625, a hit; cube (10, 9, 10) gives 0.64, a miss. A centre inside
// the cube gives 0. The 0.5 must match PlainBlock's box.
bool SphereTouchesCube(const btCollisionObject* o, const btVector3& c, float r) {
  const btVector3 p = o->getWorldTransform().invXform(c);
  const btVector3 q(btClamped(p.x(), -0.5f, 0.5f), btClamped(p.y(), -0.5f, 0.5f), btClamped(p.z(), -0.5f, 0.5f));
  return (p - q).length2() <= r * r;
}

void BM_Plain_OverlapSphereBroadphase(benchmark::State& state) {
  PlainBlock block(20, 20, 20, true);
  const float r = static_cast<float>(state.range(0)) / 100.0f;
  const btVector3 c(kInside.x, kInside.y, kInside.z);
  std::size_t hits = 0;
  for (auto _ : state) {
    AabbCollector cb;
    // This box encloses the sphere, so it misses no touching cube, but it can return cubes near
    // its corners that the exact test then drops. At radius 0.75, 14 cubes remain.
    block.broadphase.aabbTest(c - btVector3(r, r, r), c + btVector3(r, r, r), cb);
    std::vector<const btCollisionObject*> found;
    for (const btCollisionObject* o : cb.candidates)
      if (SphereTouchesCube(o, c, r)) found.push_back(o);
    hits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_Plain_OverlapSphereBroadphase)->Arg(75)->Arg(500)->Unit(benchmark::kMicrosecond);

// Bullet calls this once per contact point, not once per object, so a cube with several points
// would be listed several times.
struct ContactCollector final : btCollisionWorld::ContactResultCallback {
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper* other, int, int) override {
    found.push_back(other->getCollisionObject());
    return 0;
  }
  std::vector<const btCollisionObject*> found;
};

void BM_Plain_OverlapSphereContactTest(benchmark::State& state) {
  PlainBlock block(20, 20, 20, true);
  const float r = static_cast<float>(state.range(0)) / 100.0f;
  btSphereShape sphere(r);
  // The probe is never added to the world; contactTest needs only its shape and transform. The
  // callback's default filter group is accepted by the cubes' mask, whereas the static group would
  // be refused.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(kInside.x, kInside.y, kInside.z)));
  for (auto _ : state) {
    ContactCollector cb;
    block.world.contactTest(&probe, cb);
    benchmark::DoNotOptimize(cb.found.data());
  }
}
BENCHMARK(BM_Plain_OverlapSphereContactTest)->Arg(75)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_Engine_OverlapBox(benchmark::State& state) {
  EngineBlock block(20, 20, 20);
  std::size_t hits = 0;
  for (auto _ : state) {
    // BM_Plain_OverlapBoxBroadphase uses the same centre, the same 1.5 and the same 30 degrees
    // about y.
    auto found = Physics::OverlapBox(kInside, Vector3(1.5f), Euler(0.0f, 30.0f, 0.0f));
    hits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_Engine_OverlapBox)->Unit(benchmark::kMicrosecond);

// Separating-axis test of the query box against a unit cube (both as Bullet transforms).
bool BoxTouchesCube(const btTransform& query, const btVector3& half, const btCollisionObject* o) {
  const btTransform rel = o->getWorldTransform().inverseTimes(query);  // query in cube space
  const btMatrix3x3& r = rel.getBasis();
  const btVector3& t = rel.getOrigin();
  const btVector3 a(0.5f, 0.5f, 0.5f);
  // The small addition covers parallel edges, such as the two y axes here: their cross product is
  // almost zero, and rounding alone could otherwise look like a gap.
  btMatrix3x3 absR;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) absR[i][j] = btFabs(r[i][j]) + 1e-6f;
  // Cube axes. Turned 30 degrees, the query reaches 1.5 * (0.866 + 0.5), about 2.05, along x, so
  // the limit is 2.55: a cube at x = 13 is 2.8 away and rejected, one at x = 12 is 1.8 away and
  // goes on.
  for (int i = 0; i < 3; ++i)
    if (btFabs(t[i]) > a[i] + half[0] * absR[i][0] + half[1] * absR[i][1] + half[2] * absR[i][2]) return false;
  for (int j = 0; j < 3; ++j) {
    // Column j of r is the query's axis j in cube space, so this is the centre offset measured
    // along that axis.
    const float proj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (btFabs(proj) > a[0] * absR[0][j] + a[1] * absR[1][j] + a[2] * absR[2][j] + half[j]) return false;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The other two axes in cyclic order, from which the cross product of cube axis i and query
      // axis j is written out. It needs no normalising, since its length scales both sides of the
      // comparison alike.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = a[i1] * absR[i2][j] + a[i2] * absR[i1][j];
      const float rb = half[j1] * absR[i][j2] + half[j2] * absR[i][j1];
      if (btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
    }
  return true;
}

void BM_Plain_OverlapBoxBroadphase(benchmark::State& state) {
  PlainBlock block(20, 20, 20, true);
  btQuaternion rot(btVector3(0, 1, 0), btRadians(30.0f));
  const btTransform query(rot, btVector3(kInside.x, kInside.y, kInside.z));
  const btVector3 half(1.5f, 1.5f, 1.5f);
  btBoxShape shape(half);
  btVector3 lo, hi;
  // Computed once, outside the timing. The turned box reaches about 2.05 from its centre in x and
  // z, and 1.5 in y.
  shape.getAabb(query, lo, hi);
  for (auto _ : state) {
    AabbCollector cb;
    block.broadphase.aabbTest(lo, hi, cb);
    std::vector<const btCollisionObject*> found;
    for (const btCollisionObject* o : cb.candidates)
      if (BoxTouchesCube(query, half, o)) found.push_back(o);
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_Plain_OverlapBoxBroadphase)->Unit(benchmark::kMicrosecond);

// ---- 1,000 cubes turned dynamic and blown up ----

void Report(benchmark::State& state, std::vector<double>& ms) {
  // Read before sorting, which loses the order of the steps. The list must not be empty. With 180
  // samples, p50 is element 90 and p99 element 178, the second largest.
  const double first = ms.front();
  std::sort(ms.begin(), ms.end());
  state.counters["first_ms"] = first;
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The step times are in the counters; the time the library reports also includes building the
// block and its bodies.
void BM_Engine_ThousandDynamic(benchmark::State& state) {
  for (auto _ : state) {
    EngineBlock block(20, 20, 20);
    std::vector<double> ms;
    // 1,000 cubes of the top three layers.
    std::vector<Rigidbody*> bodies;
    for (BoxCollider* c : block.cubes) {
      const Vector3 p = c->transform()->position();
      // The bounds admit 18 * 3 * 19 = 1,026 cubes, and the cap drops the last 26, all at x = 17.
      // The plain version applies the same bounds and cap in the same order, so it picks the same
      // cubes.
      if (p.y >= 17.0f && p.x < 18.0f && p.z < 18.5f && bodies.size() < 1000) bodies.push_back(c->gameObject()->AddComponent<Rigidbody>());
    }
    for (Rigidbody* b : bodies) b->AddExplosionForce(400.0f, {9.0f, 16.0f, 9.0f}, 30.0f, 1.0f, ForceMode::Force);
    for (int i = 0; i < 180; ++i) {
      const auto t0 = Clock::now();
      block.runtime.Step(kStep);
      ms.push_back(Ms(t0, Clock::now()));
    }
    Report(state, ms);
    state.counters["bodies"] = static_cast<double>(bodies.size());
  }
}
BENCHMARK(BM_Engine_ThousandDynamic)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Plain_ThousandDynamic(benchmark::State& state) {
  for (auto _ : state) {
    PlainBlock block(20, 20, 20, true);
    std::vector<double> ms;
    std::size_t made = 0;
    // Our layer turns colliders into bodies inside the next step; time the same work here
    // and count it in the first step, so that both first steps do the same.
    const auto convert = Clock::now();
    for (std::size_t i = 0; i < block.objects.size() && made < 1000; ++i) {
      // A copy, because MakeDynamic frees the object it came from. Slot i is still filled here,
      // since only slots already passed have been emptied.
      const btVector3 p = block.objects[i]->getWorldTransform().getOrigin();
      if (!(p.y() >= 17.0f && p.x() < 18.0f && p.z() < 18.5f)) continue;
      btRigidBody& body = block.MakeDynamic(i);
      const btVector3 centre(9.0f, 16.0f, 9.0f);
      // The direction is measured from a point one unit below the centre, which tilts the push
      // upwards; the distance below uses the real centre.
      btVector3 dir = p - (centre - btVector3(0, 1.0f, 0));
      // Takes off half a cube to approximate the distance to its surface, with a floor of zero.
      const float dist = std::max(0.0f, (p - centre).length() - 0.5f);
      // The force falls off linearly, reaching zero at 30 units. Cube (9, 17, 9) has dist 0.5 and
      // gets 400 * (1 - 0.5 / 30), about 393, straight up. Bullet clears forces after a step, so
      // the push acts for 0.02 s and gives at most 8 units per second.
      body.applyCentralForce(dir.normalized() * 400.0f * (1.0f - dist / 30.0f));
      ++made;
    }
    const double conversion = Ms(convert, Clock::now());
    for (int i = 0; i < 180; ++i) {
      const auto t0 = Clock::now();
      block.world.stepSimulation(kStep, 0, kStep);
      ms.push_back(Ms(t0, Clock::now()) + (i == 0 ? conversion : 0.0));
    }
    Report(state, ms);
  }
}
BENCHMARK(BM_Plain_ThousandDynamic)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- turning colliders into bodies and removing them ----

void BM_Engine_AddBody(benchmark::State& state) {
  EngineBlock block(20, 20, 20);
  std::size_t next = 0;
  for (auto _ : state) {
    Rigidbody* b = block.cubes[next++ % block.cubes.size()]->gameObject()->AddComponent<Rigidbody>();
    b->SetUseGravity(false);  // builds the body now
    // Undoes the change off the clock, so the block is static again before the next pass and a
    // cube has no body left when the index wraps round.
    state.PauseTiming();
    Object::DestroyImmediate(b);
    PhysicsSystem::Current().Sync();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Engine_AddBody)->Unit(benchmark::kMicrosecond);

void BM_Engine_RemoveBodies(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EngineBlock block(20, 20, 20);
    std::vector<Rigidbody*> bodies;
    // Takes the last 3,000 entries, 5000 to 7999: half of the x = 12 slice and all of x = 13 to
    // 19. BM_Plain_RemoveBodies converts the same places.
    for (std::size_t i = 0; i < 3000; ++i) bodies.push_back(block.cubes[block.cubes.size() - 1 - i]->gameObject()->AddComponent<Rigidbody>());
    // Steps once with the bodies in place while the clock is stopped, so the timed part starts
    // from a world that has already simulated them.
    block.runtime.Step(kStep);
    state.ResumeTiming();
    for (Rigidbody* b : bodies) Object::DestroyImmediate(b);
    PhysicsSystem::Current().Sync();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 3000);
}
BENCHMARK(BM_Engine_RemoveBodies)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Plain_RemoveBodies(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    PlainBlock block(20, 20, 20, true);
    for (std::size_t i = 0; i < 3000; ++i) block.MakeDynamic(block.objects.size() - 1 - i);
    block.world.stepSimulation(kStep, 0, kStep);
    state.ResumeTiming();
    for (auto& b : block.bodies) block.world.removeRigidBody(b.get());
    // Frees the bodies within the timing and leaves the list empty, so the block's destructor
    // doesn't remove them from the world again.
    block.bodies.clear();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 3000);
}
BENCHMARK(BM_Plain_RemoveBodies)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
