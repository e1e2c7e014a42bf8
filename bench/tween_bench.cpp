// Tween runner costs: 10,000 running float tweens, transform move tweens and sequences per
// frame, reported per tween.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchSupport.h"
#include "engine/Engine.h"
#include "engine/tween/TweenShortcuts.h"

namespace {

// Long tweens with infinite loops, so that every frame of the measurement advances all of them.
void BM_FloatTweensPerFrame(benchmark::State& state) {
  Engine::Runtime runtime(BenchRunOptions("tween-bench"));
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<float> values(count, 0.0f);
  for (std::size_t i = 0; i < count; ++i) {
    float* v = &values[i];
    Engine::Tween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 10.0f).SetLoops(-1, Engine::Tween::LoopType::Yoyo);
  }
  runtime.Step(1.0f / 60.0f);
  for (auto _ : state) runtime.Step(1.0f / 60.0f);
  benchmark::DoNotOptimize(values.data());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FloatTweensPerFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_MoveTweensPerFrame(benchmark::State& state) {
  Engine::Runtime runtime(BenchRunOptions("tween-bench"));
  for (int i = 0; i < state.range(0); ++i) {
    auto* go = Engine::GameObject::Create("mover");
    Engine::Tween::Move(*go->transform(), {1.0f, 2.0f, 3.0f}, 10.0f).SetLoops(-1, Engine::Tween::LoopType::Yoyo);
  }
  runtime.Step(1.0f / 60.0f);
  for (auto _ : state) runtime.Step(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MoveTweensPerFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Coin-like sequences (scale, move, move, callback), 1,000 of them: reported per sequence.
void BM_SequencesPerFrame(benchmark::State& state) {
  Engine::Runtime runtime(BenchRunOptions("tween-bench"));
  std::vector<Engine::Transform*> coins;
  for (int i = 0; i < state.range(0); ++i) coins.push_back(Engine::GameObject::Create("coin")->transform());
  int arrived = 0;
  const auto spawn = [&] {
    for (Engine::Transform* coin : coins) {
      auto seq = Engine::Tween::NewSequence();
      seq.Append(Engine::Tween::Scale(*coin, 0.6f, 0.2f).SetEase(Engine::Tween::Ease::OutBack))
          .Append(Engine::Tween::Move(*coin, {1, 1, 0}, 0.25f).SetEase(Engine::Tween::Ease::InBack))
          .Append(Engine::Tween::Move(*coin, {5, 9, 0}, 0.25f).SetEase(Engine::Tween::Ease::OutQuart))
          .OnComplete([&] { ++arrived; });
    }
  };
  spawn();
  int frame = 0;
  for (auto _ : state) {
    runtime.Step(1.0f / 60.0f);
    if (++frame % 40 == 0) {  // every burst has arrived after 0.7 s (42 frames): keep them busy
      state.PauseTiming();
      Engine::Tween::TweenRunner::Current().KillAll();
      spawn();
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(arrived);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SequencesPerFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
