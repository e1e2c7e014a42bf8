// Frame time of a level played headless at 1/60 s, through the loading scene: the distribution
// over a whole run (frames over 8 and 16.7 ms, the worst and when), the loading frames apart
// (the boss is built behind the loading bar; the frame that activates the game scene), the frames in which a large missile blast lands and in which its cubes are hidden, the
// share of the physics library's own steps in the frames between them, and the memory the boss
// takes per cube. Levels of 2,000 to 32,000 cubes show the growth with size; the runs with
// loose cubes colliding with one another (the levels turn that off) show that setting's cost.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/runtime/HeapReserve.h"
#include "game/play/boss/BossCubeManager.h"
#include "game/play/level/Level.h"
#include "game/play/level/PlayScenes.h"
#include "game/play/run/RunTimeline.h"

namespace {

// Heap bytes in use: unlike the resident size, this does not depend on what earlier runs in the
// same process left in the allocator's free lists, nor on how the allocator maps its memory.
long HeapBytesInUse() { return static_cast<long>(Engine::HeapBytesInUse()); }

// Pages the process has touched for the first time so far (minor faults): a frame that maps
// fresh memory pays for each.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// A fingerprint of where every cube of the boss ended up and whether it is shown: equal
// fingerprints mean the run played out the same, cube by cube.
std::uint64_t CubeDigest() {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint32_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  const BossCubeManager* manager = BossCubeManager::Instance;
  const Engine::GameObject* boss = manager ? manager->boss.get() : nullptr;
  if (!boss) return 0;
  for (const Engine::Transform* child : boss->transform()->children()) {
    const Engine::Vector3 p = child->position();
    for (const float f : {p.x, p.y, p.z}) mix(std::bit_cast<std::uint32_t>(f));
    mix(child->gameObject()->activeSelf() ? 1u : 0u);
  }
  return h;
}

// The default level holds about 8,000 cubes; the others are it scaled up or down, same cube size.
constexpr const char* kLevels[] = {"boss-2k", "default", "boss-16k", "boss-32k"};

void BM_LevelRun(benchmark::State& state) {
  constexpr float kDt = 1.0f / 60.0f;
  const char* levelName = kLevels[state.range(0)];
  const double seconds = static_cast<double>(state.range(1));
  const bool looseCubesCollide = state.range(2) != 0;
  state.SetLabel(levelName);
  for (auto _ : state) {
    Engine::Debug::SetConsoleEnabled(false);
    Engine::Runtime runtime(BenchRunOptions(std::string("play-bench-") + levelName + (looseCubesCollide ? "-colliding" : "")));
    Engine::Random::InitState(1);
    Level level = LoadLevelFile(LevelPath(levelName, Engine::Application::dataPath()));
    level.looseCubesCollide = looseCubesCollide;
    PlayScenes::Register(level);
    RunTimeline timeline(runtime);
    Engine::PhysicsSystem::Current();  // made now: the world's fixed cost (its pools) is not the boss's
    const long before = HeapBytesInUse();
    runtime.Boot("Loading");

    std::vector<double> ms;
    double bigBlast = 0.0, bigHide = 0.0;
    // Frame and physics-library time from the largest blast until its cubes are hidden.
    double blastWindowMs = 0.0, blastWindowPhysicsMs = 0.0, physicsBefore = 0.0;
    double runMs = 0.0, runPhysicsMs = 0.0;  // the same over every play frame
    // ... and over the frames strictly between the blast and the hiding: the cubes in flight,
    // without the frames that make and remove their bodies (work outside the library's step).
    double flightMs = 0.0, flightPhysicsMs = 0.0;
    int bigBlastFrame = -1, bigBlastSize = 0;
    std::size_t seen = 0;
    long afterBuild = 0;
    std::size_t cubes = 0;
    double gameStart = -1.0;
    double worst = 0.0, worstAt = 0.0;
    long mostFaults = 0;  // pages first touched in one play frame
    // Frames up to and with the one that activates the game scene.
    int loadingFrames = 0;
    double loadingMs = 0.0, loadingWorstMs = 0.0, activationMs = 0.0;
    while (gameStart < 0.0 || Engine::Time::timeAsDouble() < gameStart + seconds) {
      const long faultsBefore = MinorFaults();
      const auto t0 = std::chrono::steady_clock::now();
      if (BossCubeManager::Instance) physicsBefore = Engine::PhysicsSystem::Current().simulationSeconds();
      runtime.Step(kDt);
      const double frameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      const long frameFaults = MinorFaults() - faultsBefore;
      if (gameStart < 0.0) {
        ++loadingFrames;
        loadingMs += frameMs;
        loadingWorstMs = std::max(loadingWorstMs, frameMs);
        if (!BossCubeManager::Instance) continue;
        gameStart = Engine::Time::timeAsDouble();
        afterBuild = HeapBytesInUse();
        cubes = BossCubeManager::Instance->bossCubeList.size();
        activationMs = frameMs;
        continue;  // the activation frame is the loading scene's last, not a play frame
      }
      if (frameMs > worst) {
        worst = frameMs;
        worstAt = Engine::Time::timeAsDouble() - gameStart;
      }
      mostFaults = std::max(mostFaults, frameFaults);
      ms.push_back(frameMs);
      const double physicsMs = (Engine::PhysicsSystem::Current().simulationSeconds() - physicsBefore) * 1000.0;
      runMs += frameMs;
      runPhysicsMs += physicsMs;
      for (; seen < timeline.events().size(); ++seen) {
        const TimelineEvent& e = timeline.events()[seen];
        if (e.kind != TimelineEvent::Kind::Blast) continue;
        const int size = std::stoi(e.text);
        if (size > bigBlastSize) {
          bigBlastSize = size;
          bigBlast = frameMs;
          bigBlastFrame = e.frame;
          blastWindowMs = blastWindowPhysicsMs = flightMs = flightPhysicsMs = 0.0;
        }
      }
      if (bigBlastFrame >= 0 && Engine::Time::frameCount() <= bigBlastFrame + 180) {
        blastWindowMs += frameMs;
        blastWindowPhysicsMs += physicsMs;
        if (Engine::Time::frameCount() > bigBlastFrame && Engine::Time::frameCount() < bigBlastFrame + 180) {
          flightMs += frameMs;
          flightPhysicsMs += physicsMs;
        }
      }
      // The blasted cubes are hidden 3 s (180 frames) after the blast frame.
      if (bigBlastFrame >= 0 && Engine::Time::frameCount() == bigBlastFrame + 180) bigHide = frameMs;
    }
    state.counters["cube_digest"] = static_cast<double>(CubeDigest() % 1000000007u);
    state.counters["p50_ms"] = Percentile(ms, 0.50);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["max_ms"] = worst;
    state.counters["worst_at_s"] = worstAt;
    state.counters["most_page_faults_in_a_frame"] = static_cast<double>(mostFaults);
    state.counters["over_8ms"] = static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double m) { return m > 8.0; }));
    state.counters["over_16.7ms"] = static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double m) { return m > 16.7; }));
    state.counters["loading_frames"] = loadingFrames;
    state.counters["loading_ms"] = loadingMs;
    state.counters["loading_worst_ms"] = loadingWorstMs;
    state.counters["activation_ms"] = activationMs;
    state.counters["frames"] = static_cast<double>(ms.size());
    state.counters["big_blast_cubes"] = bigBlastSize;
    state.counters["big_blast_ms"] = bigBlast;
    state.counters["big_hide_ms"] = bigHide;
    state.counters["cubes"] = static_cast<double>(cubes);
    // Whole frames over the physics library's steps alone, while the blasted cubes fly.
    state.counters["blast_frames_over_physics"] = blastWindowPhysicsMs > 0.0 ? blastWindowMs / blastWindowPhysicsMs : 0.0;
    state.counters["blast_physics_ms_per_frame"] = blastWindowPhysicsMs / 180.0;
    state.counters["flight_frames_over_physics"] = flightPhysicsMs > 0.0 ? flightMs / flightPhysicsMs : 0.0;
    state.counters["run_frames_over_physics"] = runPhysicsMs > 0.0 ? runMs / runPhysicsMs : 0.0;
    state.counters["bytes_per_cube"] = cubes ? static_cast<double>(afterBuild - before) / static_cast<double>(cubes) : 0.0;
  }
}
BENCHMARK(BM_LevelRun)
    ->ArgNames({"level", "seconds", "looseCubesCollide"})
    ->Args({0, 60, 0})
    ->Args({1, 60, 0})
    ->Args({2, 60, 0})
    ->Args({3, 60, 0})
    ->Args({0, 60, 1})
    ->Args({1, 60, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
