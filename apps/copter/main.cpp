// The game executable: boots the engine on the loading scene, which loads the game scene (built
// from a level file) in the background. Headless, it reports the loading progress and the switch
// of scenes, then plays at a fixed frame time, faster than real time, printing the timeline of
// the run and a summary.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Options.h"
#include "engine/Engine.h"
#include "engine/runtime/World.h"
#include "game/play/level/Level.h"
#include "game/play/level/PlayScenes.h"
#include "game/play/run/RunTimeline.h"
#include "game/shatter/lab/ShatterLab.h"
#include "game/shell/scenes/ShellScenes.h"
#include "game/shell/startup/InitScene.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/KitCoreRegistration.h"
#include "render/Render.h"

namespace {

// Prints the loading bar whenever it moves, from the render phase of each frame.
void ReportLoading(Engine::Runtime& runtime, double& gameStart) {
  auto lastFill = std::make_shared<float>(-1.0f);
  runtime.AddFrameHandler(Engine::FramePhase::Render, [&runtime, &gameStart, lastFill] {
    if (gameStart >= 0.0) return;  // loading is over; the game scene is large to scan
    for (InitScene* loader : runtime.world().FindObjectsOfType<InitScene>()) {
      if (!loader->image || loader->image->fillAmount() == *lastFill) continue;
      *lastFill = loader->image->fillAmount();
      std::printf("copter: frame %d: loading %.0f%%\n", Engine::Time::frameCount(), *lastFill * 100.0f);
    }
  });
  Engine::SceneManager::sceneLoaded() += [&gameStart](Engine::Scene* scene) {
    std::printf("copter: frame %d: scene '%s' is active\n", Engine::Time::frameCount(), scene->name().c_str());
    if (scene->name() == ShellScenes::kGame) gameStart = Engine::Time::timeAsDouble();
  };
}

void PrintEvent(const TimelineEvent& e) {
  std::printf("  %8.3f s  frame %6d  %-13s %s\n", e.time, e.frame, ToString(e.kind), e.text.c_str());
}

void PrintSummary(const RunTimeline::Summary& s) {
  std::printf("copter: summary: %d shots, %d missiles, %d blasts (%ld cubes caught, %d clumps), %d tutorial taps\n",
              s.shots, s.launches, s.blasts, s.blastedCubes, s.clumps, s.taps);
  std::printf("copter: summary: boss %zu cubes, %zu standing, %zu catches, bar %.3f (largest rise %.3f)\n", s.cubes,
              s.standing, s.demolishedEntries, static_cast<double>(s.bar), static_cast<double>(s.barRise));
  std::printf("copter: summary: %d coin bursts, coin counter %d, wallet '%s'\n", s.coinBursts, s.coinCounter,
              s.wallet.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto parsed = CopterApp::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!parsed || parsed->help) {
    if (!parsed) std::fprintf(stderr, "copter: %s\n", error.c_str());
    std::fputs(CopterApp::Usage(), stderr);
    return parsed ? 0 : 2;
  }
  const CopterApp::Options& args = *parsed;
  if (args.lab) return Orvane::Shatter::RunShatterLabHeadless(std::cout);

  const Engine::Render::Output output = Engine::Render::ChooseOutput(args.window, args.headless);
  const bool windowed = output == Engine::Render::Output::Window;
  Engine::RunOptions options;
  options.batchMode = !windowed;
  // Headless runs step a fixed frame time as fast as they can; a window follows the clock.
  if (!windowed) options.fixedFrameTime = args.dt;
  Engine::Runtime runtime(options);

  // Headless, the picture is drawn only when screenshots are asked for: drawing thousands of
  // cubes in software costs far more than the game itself.
  std::unique_ptr<Engine::Render::RenderHost> render;
  if (windowed || !args.screenshots.empty()) {
    Engine::Render::RenderOptions renderOptions;
    renderOptions.output = output;
    for (const auto& shot : args.screenshots) renderOptions.screenshots.push_back({shot.file, shot.atSeconds});
    renderOptions.quitAfterScreenshots = !windowed && !args.screenshots.empty() && !args.seconds;
    try {
      render = Engine::Render::Attach(runtime, std::move(renderOptions));
    } catch (const Engine::Render::RenderError& e) {
      std::fprintf(stderr, "copter: %s\n", e.what());
      return 1;
    }
  }

  Level level;
  try {
    level = LoadLevelFile(LevelPath(args.level, Engine::Application::dataPath()));
  } catch (const LevelError& bad) {
    std::fprintf(stderr, "copter: %s\n", bad.what());
    return 1;
  }
  std::printf("copter: level '%s', seed %u, frame time %.5f s\n", level.name.c_str(), args.seed,
              static_cast<double>(args.dt));
  if (!windowed) Engine::Debug::SetConsoleEnabled(false);  // the timeline reports what the game logs
  Engine::Random::InitState(args.seed);
  PlayScenes::Register(std::move(level));

  double gameStart = -1.0;
  ReportLoading(runtime, gameStart);
  RunTimeline timeline(runtime);
  timeline.onEvent = PrintEvent;
  // The kit's core starts by itself once the first scene has loaded.
  Tamrel::RegisterKitCoreClasses();
  Tamrel::Engine::Application::InstallStartupHook();
  Core::InstallStartupHook();
  Core::InitializationSucceeded += [] { std::printf("copter: frame %d: kit core initialized\n", Engine::Time::frameCount()); };
  Core::InitializationFailed += [] { std::printf("copter: frame %d: kit core failed to initialize\n", Engine::Time::frameCount()); };
  runtime.Boot(ShellScenes::kLoading);
  std::printf("copter: target frame rate %d, screen sleep timeout %d (never sleeps: %s)\n",
              Engine::Application::targetFrameRate(), Engine::Screen::sleepTimeout(),
              Engine::Screen::sleepTimeout() == Engine::SleepTimeout::NeverSleep ? "yes" : "no");

  int frames = 0;
  if (args.seconds) {
    const double seconds = *args.seconds;
    runtime.AddFrameHandler(Engine::FramePhase::Render, [&runtime, &gameStart, seconds] {
      if (gameStart >= 0.0 && Engine::Time::timeAsDouble() >= gameStart + seconds) runtime.Quit();
    });
    frames = runtime.Run();
  } else if (windowed || !args.screenshots.empty()) {
    frames = runtime.Run();  // until the window closes or the last screenshot is written
  } else {
    frames = runtime.Run(args.frames);
  }
  std::printf("copter: ran %d frames (%.2f s of game time) in scene '%s'\n", frames, Engine::Time::time(),
              Engine::SceneManager::GetActiveScene()->name().c_str());
  PrintSummary(timeline.summary());
  return 0;
}
