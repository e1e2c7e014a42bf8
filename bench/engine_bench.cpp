// Engine core costs: the frame loop per component, a routine resume, an event raise.
#include <benchmark/benchmark.h>


#include "BenchSupport.h"
#include "engine/Engine.h"

namespace {

struct Spinner : Engine::Component {
  float angle = 0.0f;
  void Update() override { angle += Engine::Time::deltaTime(); }
};

struct Marker : Engine::Component {};

// One frame with `range(0)` components that each have an Update; reported per component.
void BM_FrameLoopPerComponent(benchmark::State& state) {
  Engine::Runtime runtime(BenchRunOptions("engine-bench"));
  const auto count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) Engine::GameObject::Create("spinner")->AddComponent<Spinner>();
  runtime.Step(1.0f / 60.0f);
  for (auto _ : state) runtime.Step(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameLoopPerComponent)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same with components that override no per-frame hook: the loop should not see them.
void BM_FrameLoopHooklessComponents(benchmark::State& state) {
  Engine::Runtime runtime(BenchRunOptions("engine-bench"));
  const auto count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) Engine::GameObject::Create("marker")->AddComponent<Marker>();
  runtime.Step(1.0f / 60.0f);
  for (auto _ : state) runtime.Step(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameLoopHooklessComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 1,000 routines each resumed once per frame; reported per resume.
void BM_RoutineResume(benchmark::State& state) {
  Engine::Runtime runtime(BenchRunOptions("engine-bench"));
  auto* host = Engine::GameObject::Create("host")->AddComponent<Marker>();
  constexpr int kRoutines = 1000;
  auto loop = []() -> Engine::Routine {
    while (true) co_await Engine::NextFrame();
  };
  for (int i = 0; i < kRoutines; ++i) host->StartCoroutine(loop());
  for (auto _ : state) runtime.Step(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);

struct Counter {
  int value = 0;
  void Add(int v) { value += v; }
};

void BM_EventRaiseTenSubscribers(benchmark::State& state) {
  Engine::Event<int> event;
  Counter counters[10];
  for (auto& c : counters) event += Engine::Delegate<int>(&c, &Counter::Add);
  for (auto _ : state) event(1);
  benchmark::DoNotOptimize(counters[0].value);
}
BENCHMARK(BM_EventRaiseTenSubscribers);

}  // namespace

int main(int argc, char** argv) {
  Engine::Debug::SetConsoleEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
