// Video costs at the sample creative's size (320x180 H.264): decoding a frame on the worker,
// the main thread's share of a frame (taking the due frame and writing it into the render
// texture) against an idle frame, the texture write alone, and decoding a PNG banner.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

#include "BenchSupport.h"
#include "engine/Engine.h"
#include "engine/core/GameObject.h"
#include "media/RenderTexture.h"
#include "media/Texture.h"
#include "media/VideoDecoder.h"
#include "media/VideoPlayer.h"

namespace {

std::filesystem::path Sample(const char* file) {
  return std::filesystem::path(COPTER_ASSETS_DIR) / "backend" / "content" / "stackrush" / file;
}

// Frames taken from a looping decoder as fast as it makes them: the worker's cost per frame.
void DecodeFrame(benchmark::State& state) {
  Engine::Media::VideoDecoder::Options options;
  options.file = Sample("promo.mp4");
  options.looping = true;
  Engine::Media::VideoDecoder decoder(options);
  for (auto _ : state) {
    const auto front = decoder.WaitFront(std::chrono::seconds(5));
    if (!front.available) {
      state.SkipWithError(decoder.error().c_str());
      break;
    }
    auto frame = decoder.Pop();
    benchmark::DoNotOptimize(frame->rgba.data());
    decoder.Recycle(std::move(frame->rgba));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DecodeFrame)->Unit(benchmark::kMicrosecond);

// One runtime frame whose video frame is due, with the worker given time to be ready first
// (untimed): what the main thread pays per presented frame. A fixed count keeps the untimed
// waits short.
void MainThreadFrame(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  Engine::Runtime runtime(BenchRunOptions("media-bench"));
  auto* host = Engine::GameObject::Create("screen");
  auto* player = host->AddComponent<Engine::Media::VideoPlayer>();
  const auto target = side == 0 ? std::make_shared<Engine::Media::RenderTexture>(320, 180)
                                : std::make_shared<Engine::Media::RenderTexture>(side, side);
  player->SetUrl(Sample("promo.mp4").string());
  player->SetTargetTexture(target);
  player->SetIsLooping(true);
  player->Play();
  for (int i = 0; i < 5000 && !player->isPlaying(); ++i) {
    runtime.Step(1.0f / 30.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!player->isPlaying()) {
    state.SkipWithError("the sample video did not start");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::microseconds(1500));
    state.ResumeTiming();
    runtime.Step(1.0f / 30.0f);
  }
  state.counters["presented"] = static_cast<double>(player->framesPresented());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MainThreadFrame)->Arg(0)->Arg(256)->Iterations(3000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame without a player: the runtime's own share, to subtract from the above.
void IdleFrame(benchmark::State& state) {
  Engine::Runtime runtime(BenchRunOptions("media-bench"));
  Engine::GameObject::Create("screen");
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::microseconds(1500));
    state.ResumeTiming();
    runtime.Step(1.0f / 30.0f);
  }
}
BENCHMARK(IdleFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void RenderTextureWrite(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  std::vector<std::uint8_t> frame(320 * 180 * 4, 128);
  Engine::Media::RenderTexture target(side == 0 ? 320 : side, side == 0 ? 180 : side);
  for (auto _ : state) {
    target.Write(frame.data(), 320, 180);
    benchmark::DoNotOptimize(target.pixels().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(target.pixels().size()));
}
BENCHMARK(RenderTextureWrite)->Arg(0)->Arg(256)->Unit(benchmark::kMicrosecond);

void DecodePng(benchmark::State& state) {
  const auto bytes = Engine::Media::ReadFileBytes(Sample("banner.png"), 1 << 20);
  for (auto _ : state) {
    auto texture = Engine::Media::Texture::Decode(*bytes.value());
    benchmark::DoNotOptimize(texture.value());
  }
}
BENCHMARK(DecodePng)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
