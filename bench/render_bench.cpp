// Headless frame time for 8,000 and 32,000 instanced cubes at 1080 x 1920 on the software GL here,
// with the whole grid in view and with a close-up that sees a corner of it (the cubes out of view
// are culled), and the draw calls per frame (one per mesh type per camera) as a counter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "BenchSupport.h"
#include "engine/Engine.h"
#include "engine/camera/Camera.h"
#include "engine/rendering/MeshRenderer.h"
#include "render/Render.h"

namespace {

void InstancedCubes(benchmark::State& state) {
  const auto folder = BenchFolder("render-bench");
  Engine::Runtime runtime(BenchRunOptions("render-bench"));
  Engine::Render::RenderOptions options;
  options.width = 1080;
  options.height = 1920;
  std::unique_ptr<Engine::Render::RenderHost> host;
  try {
    host = Engine::Render::Attach(runtime, options);
  } catch (const Engine::Render::RenderError& e) {
    state.SkipWithError(e.what());
    return;
  }
  Engine::GameObject* cameraObject = Engine::GameObject::Create("Camera");
  cameraObject->SetTag("MainCamera");
  const bool closeUp = state.range(1) != 0;
  cameraObject->transform()->SetPosition(closeUp ? Engine::Vector3(-25.0f, -30.0f, -12.0f) : Engine::Vector3(0.0f, 0.0f, -90.0f));
  cameraObject->AddComponent<Engine::Camera>();
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    Engine::GameObject* cube = Engine::CreatePrimitive(Engine::PrimitiveType::Cube);
    cube->transform()->SetPosition({static_cast<float>(i % 40) * 1.5f - 30.0f, static_cast<float>((i / 40) % 50) * 1.5f - 37.0f,
                                    static_cast<float>(i / 2000) * 3.0f});
    cube->transform()->SetEulerAngles({static_cast<float>(i % 90), static_cast<float>(i % 45), 0.0f});
    cube->GetComponent<Engine::MeshRenderer>()->material.color = {0.2f + 0.8f * static_cast<float>(i % 7) / 7.0f, 0.5f, 0.3f, 1.0f};
  }
  runtime.Step(1.0f / 60.0f);  // warm up: buffers and shaders
  for (auto _ : state) {
    runtime.Step(1.0f / 60.0f);
    host->Capture();  // waits for the frame to finish
  }
  state.counters["drawCalls"] = host->lastFrame().drawCalls;
  state.counters["instances"] = host->lastFrame().meshInstances;
  host.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(InstancedCubes)
    ->ArgNames({"cubes", "closeUp"})
    ->ArgsProduct({{8000, 32000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
