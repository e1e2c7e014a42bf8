// The game executable: boots the engine on the loading scene, which loads the game scene in
// the background. Headless, it reports the loading progress and the switch of scenes.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/runtime/World.h"
#include "game/shell/scenes/ShellScenes.h"
#include "game/shell/startup/InitScene.h"

namespace {

struct Arguments {
  int frames = 120;
  bool headless = true;
};

bool ParseInt(std::string_view text, int& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

bool Parse(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      if (!ParseInt(argv[++i], args.frames) || args.frames < 0) return false;
    } else if (a == "--headless") {
      args.headless = true;
    } else {
      if (a != "--help" && a != "-h") std::fprintf(stderr, "copter: unknown argument '%s'\n", argv[i]);
      return false;
    }
  }
  return true;
}

// Prints the loading bar whenever it moves, from the render phase of each frame.
void ReportLoading(Engine::Runtime& runtime) {
  auto lastFill = std::make_shared<float>(-1.0f);
  runtime.AddFrameHandler(Engine::FramePhase::Render, [&runtime, lastFill] {
    for (InitScene* loader : runtime.world().FindObjectsOfType<InitScene>()) {
      if (!loader->image || loader->image->fillAmount() == *lastFill) continue;
      *lastFill = loader->image->fillAmount();
      std::printf("copter: frame %d: loading %.0f%%\n", Engine::Time::frameCount(), *lastFill * 100.0f);
    }
  });
  Engine::SceneManager::sceneLoaded() += [](Engine::Scene* scene) {
    std::printf("copter: frame %d: scene '%s' is active\n", Engine::Time::frameCount(), scene->name().c_str());
  };
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!Parse(argc, argv, args)) {
    std::fprintf(stderr, "usage: copter [--headless] [--frames N]\n");
    return 2;
  }

  Engine::RunOptions options;
  options.batchMode = args.headless;
  options.fixedFrameTime = 1.0f / 60.0f;
  Engine::Runtime runtime(options);
  ShellScenes::Register();
  ReportLoading(runtime);
  runtime.Boot(ShellScenes::kLoading);
  std::printf("copter: target frame rate %d, screen sleep timeout %d (never sleeps: %s)\n",
              Engine::Application::targetFrameRate(), Engine::Screen::sleepTimeout(),
              Engine::Screen::sleepTimeout() == Engine::SleepTimeout::NeverSleep ? "yes" : "no");
  const int frames = runtime.Run(args.frames);
  std::printf("copter: ran %d frames (%.2f s of game time) in scene '%s'\n", frames, Engine::Time::time(),
              Engine::SceneManager::GetActiveScene()->name().c_str());
  return 0;
}
