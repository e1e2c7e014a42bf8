// The game executable: boots the engine on the loading scene, which loads the game scene (built
// from a level file) in the background. Headless, it reports the loading progress and the switch
// of scenes, then plays at a fixed frame time, faster than real time, printing the timeline of
// the run and a summary. Every line goes through the engine's console, whole.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FrameStats.h"
#include "Options.h"
#include "RunFolders.h"
#include "RunServers.h"
#include "device/DeviceProfile.h"
#include "sdks/mediation/MediationSettings.h"
#include "audio/AudioDevice.h"
#include "audio/Mixer.h"
#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/log/Milestones.h"
#include "engine/runtime/World.h"
#include "game/play/level/Level.h"
#include "game/play/level/LevelSequence.h"
#include "game/play/level/PlayScenes.h"
#include "game/play/run/RunTimeline.h"
#include "game/play/sound/GameSounds.h"
#include "game/shatter/lab/ShatterLab.h"
#include "game/shell/data/DataManager.h"
#include "game/shell/scenes/ShellScenes.h"
#include "game/shell/startup/InitScene.h"
#include "kit/core/services/Core.h"
#include "kit/core/utility/ThreadUtility.h"
#include "kit/facade/KitStartup.h"
#include "kit/facade/ZelSDK.h"
#include "render/Render.h"
#include "render/UiArt.h"

namespace {

using Tamrel::Utility::ThreadUtility;

template <class... Args>
void Say(fmt::format_string<Args...> format, Args&&... args) {
  Engine::Console::WriteLine("copter: " + fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void Complain(fmt::format_string<Args...> format, Args&&... args) {
  const std::string line = "copter: " + fmt::format(format, std::forward<Args>(args)...) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Prints the loading bar whenever it moves, from the render phase of each frame.
void ReportLoading(Engine::Runtime& runtime, double& gameStart) {
  struct Progress {
    float lastFill = -1.0f;
    Engine::Ref<InitScene> loader;  // found once: the boss being built makes the scene large to scan
  };
  auto progress = std::make_shared<Progress>();
  runtime.AddFrameHandler(Engine::FramePhase::Render, [&runtime, &gameStart, progress] {
    if (gameStart >= 0.0) return;  // loading is over
    if (!progress->loader) {
      const auto found = runtime.world().FindObjectsOfType<InitScene>();
      if (found.empty()) return;
      progress->loader = found.front();
    }
    const InitScene* loader = progress->loader;
    if (!loader->image || loader->image->fillAmount() == progress->lastFill) return;
    progress->lastFill = loader->image->fillAmount();
    Say("frame {}: loading {:.0f}%", Engine::Time::frameCount(), progress->lastFill * 100.0f);
  });
  Engine::SceneManager::sceneLoaded() += [&gameStart](Engine::Scene* scene) {
    Say("frame {}: scene '{}' is active", Engine::Time::frameCount(), scene->name());
    // The game scene loads again for every level; play time counts from the first.
    if (scene->name() == ShellScenes::kGame && gameStart < 0.0) gameStart = Engine::Time::timeAsDouble();
  };
}

// The kit's view of the main thread once the engine has started: the thread is recorded and
// work handed to it from the main thread itself runs at once instead of waiting in the queue.
void ReportMainThread() {
  bool ranAtOnce = false;
  ThreadUtility::ExecuteOnMainThread([&ranAtOnce] { ranAtOnce = true; });
  Say("kit main thread: recorded {}, hand-over from it runs at once {}", ThreadUtility::IsMainThread() ? "yes" : "no",
      ranAtOnce ? "yes" : "no");
}

// Prints the kit's and the servers' milestones in the timeline, in the frame they were written
// in (those from other threads in the next frame on the main thread).
class MilestonePrinter {
 public:
  explicit MilestonePrinter(Engine::Runtime& runtime) {
    token_ = Engine::Milestones::Listen([this](const Engine::Milestone& m) {
      const std::lock_guard lock(mutex_);
      pending_.push_back(m);
    });
    runtime.AddFrameHandler(Engine::FramePhase::Render, [this] { Flush(); });
  }
  ~MilestonePrinter() { Engine::Milestones::Unlisten(token_); }
  MilestonePrinter(const MilestonePrinter&) = delete;
  MilestonePrinter& operator=(const MilestonePrinter&) = delete;

  void Flush() {
    std::vector<Engine::Milestone> lines;
    {
      const std::lock_guard lock(mutex_);
      lines.swap(pending_);
    }
    for (const auto& m : lines) {
      Engine::Console::WriteLine(fmt::format("  {:8.3f} s  frame {:6d}  {:<13} {}", Engine::Time::timeAsDouble(),
                                             Engine::Time::frameCount(), m.subsystem, m.text));
    }
  }

 private:
  int token_ = 0;
  std::mutex mutex_;
  std::vector<Engine::Milestone> pending_;
};

void PrintEvent(const TimelineEvent& e) {
  Engine::Console::WriteLine(fmt::format("  {:8.3f} s  frame {:6d}  {:<13} {}", e.time, e.frame, ToString(e.kind), e.text));
}

void PrintSummary(const RunTimeline::Summary& s) {
  Say("summary: {} shots, {} missiles, {} blasts ({} cubes caught, {} clumps), {} tutorial taps", s.shots, s.launches,
      s.blasts, s.blastedCubes, s.clumps, s.taps);
  Say("summary: boss {} cubes, {} standing, {} catches, bar {:.3f} (largest rise {:.3f})", s.cubes, s.standing,
      s.demolishedEntries, s.bar, s.barRise);
  Say("summary: {} coin bursts, coin counter {}, wallet '{}'", s.coinBursts, s.coinCounter, s.wallet);
  Say("summary: {} levels complete, {} coins banked", s.levelsCompleted, s.coinsBanked);
}

// The screenshots of the command line: timed ones go to the renderer, the others are of the
// run's last frame and are written once the run is over.
struct ScreenshotPlan {
  std::vector<Engine::Render::Screenshot> timed;
  std::vector<std::string> lastFrame;
};

ScreenshotPlan PlanScreenshots(const std::vector<CopterApp::Screenshot>& shots) {
  ScreenshotPlan plan;
  for (const auto& shot : shots) {
    if (shot.atSeconds)
      plan.timed.push_back({shot.file, *shot.atSeconds});
    else
      plan.lastFrame.push_back(shot.file);
  }
  return plan;
}

// Writes the last-frame screenshots and reports every screenshot that was not written; false
// when any is missing.
bool FinishScreenshots(Engine::Render::RenderHost& render, const ScreenshotPlan& plan) {
  bool complete = true;
  if (!plan.lastFrame.empty()) {
    render.RenderFrame();
    for (const auto& file : plan.lastFrame) {
      try {
        render.SaveScreenshot(file);
      } catch (const Engine::Render::RenderError& e) {
        Complain("{}", e.what());
        complete = false;
      }
    }
  }
  for (const auto& file : render.failedScreenshots()) {
    Complain("screenshot: cannot write {}", file);
    complete = false;
  }
  if (render.pendingScreenshots() > 0) {
    Complain("{} screenshot(s) not taken: the run ended at {:.2f} s, before their time", render.pendingScreenshots(),
             Engine::Time::unscaledTime());
    complete = false;
  }
  return complete;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto parsed = CopterApp::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!parsed || parsed->help) {
    if (!parsed) Complain("{}", error);
    std::fputs(CopterApp::Usage(), stderr);
    return parsed ? 0 : 2;
  }
  const CopterApp::Options& args = *parsed;
  if (args.lab) return Orvane::Shatter::RunShatterLabHeadless(std::cout);

  const Engine::Render::Output output = Engine::Render::ChooseOutput(args.window, args.headless);
  const bool windowed = output == Engine::Render::Output::Window;
  std::unique_ptr<CopterApp::RunFolders> folders;
  try {
    folders = std::make_unique<CopterApp::RunFolders>(args, windowed);
  } catch (const std::runtime_error& e) {
    Complain("{}", e.what());
    return 1;
  }
  Engine::RunOptions options;
  options.batchMode = !windowed;
  // Headless runs step a fixed frame time as fast as they can, and their real time follows the
  // frames, so waits in real time (ads, consent answers, attribution) take the same frames in
  // every run; a window follows the clock.
  if (!windowed) {
    options.fixedFrameTime = args.dt;
    options.manualClock = true;
  }
  options.dataPath = folders->data();
  options.persistentDataPath = folders->persistent();
  options.temporaryCachePath = folders->cache();
  Engine::Runtime runtime(options);

  // The emulated phone: the Android side takes every device fact from its profile.
  const std::filesystem::path deviceFile =
      args.device.empty() ? std::filesystem::path(Engine::Application::dataPath()) / "device" / "default.json"
                          : std::filesystem::path(args.device);
  try {
    Android::DeviceProfile::SetCurrent(Android::DeviceProfile::Load(deviceFile));
  } catch (const Android::DeviceProfileError& bad) {
    Complain("{}", bad.what());
    return 1;
  }
  // The ad mediation's simulated networks, when another set is asked for.
  if (!args.mediation.empty()) {
    try {
      static_cast<void>(Engine::Mediation::MediationSettings::Load(args.mediation));
    } catch (const Engine::Mediation::MediationSettingsError& bad) {
      Complain("{}", bad.what());
      return 1;
    }
    Engine::Mediation::MediationSettings::UseFile(args.mediation);
  }
  const auto device = Android::DeviceProfile::Current();
  if (!windowed) Engine::Screen::SetResolution(device->display.widthPixels, device->display.heightPixels);
  Engine::Screen::SetDpi(static_cast<float>(device->display.densityDpi));

  // The kit's servers: the emulator in this process unless real ones or none are asked for.
  std::unique_ptr<CopterApp::RunServers> servers;
  try {
    servers = std::make_unique<CopterApp::RunServers>(
        CopterApp::ServerChoice{args.serversUrl, args.noBackend},
        std::filesystem::path(Engine::Application::dataPath()) / "backend",
        std::filesystem::path(Engine::Application::persistentDataPath()) / "backend.sqlite");
  } catch (const std::exception& e) {
    Complain("server emulator: {}", e.what());
    return 1;
  }
  Vantorq::HyperCasual::ZelSDK::UseServers(servers->servers());

  // Headless, the picture is drawn only for the screenshots: drawing thousands of cubes in
  // software costs far more than the game itself.
  const ScreenshotPlan shots = PlanScreenshots(args.screenshots);
  const bool untilScreenshots = !windowed && !shots.timed.empty() && !args.seconds && !args.frames;
  std::unique_ptr<Engine::Render::RenderHost> render;
  if (windowed || !args.screenshots.empty()) {
    Engine::Render::RenderOptions renderOptions;
    renderOptions.output = output;
    renderOptions.screenshots = shots.timed;
    renderOptions.quitAfterScreenshots = untilScreenshots;
    renderOptions.drawEveryFrame = windowed;
    try {
      render = Engine::Render::Attach(runtime, std::move(renderOptions));
      Engine::Render::RegisterUiArt(*render);
    } catch (const Engine::Render::RenderError& e) {
      Complain("{}", e.what());
      if (windowed && args.window) Complain("use --headless to run without a window");
      return 1;
    }
  }

  // One level given on the command line plays every round; otherwise the sequence, from the
  // player's level number on.
  Level level;
  LevelSequence sequence;
  try {
    if (!args.level.empty()) {
      level = LoadLevelFile(LevelPath(args.level, Engine::Application::dataPath()));
    } else {
      sequence = LoadLevelSequence(std::filesystem::path(Engine::Application::dataPath()) / "levels" / "sequence.json");
      level = sequence.Load(DataManager::CurrentLevel(), Engine::Application::dataPath());
    }
  } catch (const LevelError& bad) {
    Complain("{}", bad.what());
    return 1;
  }
  std::shared_ptr<Engine::ScriptedInput> input;
  if (!args.input.empty()) {
    input = Engine::ScriptedInput::FromFile(args.input);
    if (input->events().empty()) {
      Complain("input timeline {}: no events (missing, unreadable or not a timeline)", args.input);
      return 1;
    }
  }
  Say("level '{}' (player level {}), seed {}, frame time {:.5f} s", level.name, DataManager::CurrentLevel() + 1, args.seed,
      args.dt);
  Say("data folder {}; saved data {}{}", Engine::Application::dataPath(), Engine::Application::persistentDataPath(),
      folders->temporary() ? " (this run's own, removed at the end; --persistent DIR keeps it)" : "");
  Say("device {} ({} {}, {}x{} at {} dpi); kit servers: {}", deviceFile.filename().string(), device->locale.language,
      device->locale.country, device->display.widthPixels, device->display.heightPixels, device->display.densityDpi,
      servers->Describe());
  // Headless, the timeline reports what the game does; the log adds only what went wrong.
  if (!windowed) Engine::Debug::SetConsoleMinimum(Engine::LogType::Warning);
  Engine::Random::InitState(args.seed);
  if (sequence.levels.empty())
    PlayScenes::Register(std::move(level));
  else
    PlayScenes::Register(std::move(sequence), Engine::Application::dataPath(), std::move(level));

  double gameStart = -1.0;
  ReportLoading(runtime, gameStart);
  RunTimeline timeline(runtime);
  // Sound only in a window: headless runs open no audio device.
  auto mixer = std::make_shared<Engine::Audio::Mixer>();
  mixer->SetMuted(args.mute);
  std::unique_ptr<Engine::Audio::AudioDevice> speaker;
  std::unique_ptr<GameSounds> sounds;
  if (windowed) {
    try {
      speaker = std::make_unique<Engine::Audio::AudioDevice>(mixer);
      sounds = std::make_unique<GameSounds>(mixer);
    } catch (const Engine::Audio::AudioError& e) {
      Complain("{}; playing without sound", e.what());
    }
  }
  timeline.onEvent = [&sounds](const TimelineEvent& e) {
    PrintEvent(e);
    if (sounds) sounds->OnEvent(e);
  };
  MilestonePrinter milestones(runtime);
  // The kit records the main thread as the engine starts; its core starts by itself once the
  // first scene has loaded.
  Vantorq::HyperCasual::KitStartup::Install();
  Core::InitializationSucceeded += [] { Say("frame {}: kit core initialized", Engine::Time::frameCount()); };
  Core::InitializationFailed += [] { Say("frame {}: kit core failed to initialize", Engine::Time::frameCount()); };
  runtime.Boot(ShellScenes::kLoading);
  if (input) Engine::ScriptedInput::Play(input);
  // Escape quits, as the window's close does; M mutes and unmutes.
  runtime.AddFrameHandler(Engine::FramePhase::Render, [&runtime, mixer] {
    if (Engine::Input::GetKeyDown(Engine::KeyCode::Escape)) runtime.Quit();
    if (Engine::Input::GetKeyDown(Engine::KeyCode::M)) mixer->SetMuted(!mixer->muted());
  });
  ReportMainThread();
  Say("target frame rate {}, screen sleep timeout {} (never sleeps: {})", Engine::Application::targetFrameRate(),
      Engine::Screen::sleepTimeout(), Engine::Screen::sleepTimeout() == Engine::SleepTimeout::NeverSleep ? "yes" : "no");

  if (args.seconds) {
    const double seconds = *args.seconds;
    runtime.AddFrameHandler(Engine::FramePhase::Render, [&runtime, &gameStart, seconds] {
      if (gameStart >= 0.0 && Engine::Time::timeAsDouble() >= gameStart + seconds) runtime.Quit();
    });
  }
  // --frames caps every run; a headless run that nothing else ends stops after the default.
  const bool endsByItself = windowed || args.seconds || untilScreenshots;
  // Frame times, measured from one frame's start to the next's: frames that began before the
  // game scene was active (the loading bar, and the frame that activates the game scene) are
  // loading frames; the frames after them are play frames.
  CopterApp::FrameStats frameStats;
  CopterApp::FrameStats loadingStats;
  struct FrameStart {
    std::chrono::steady_clock::time_point at;
    int frame = -1;
    double time = 0.0;
    bool playing = false;
  } frameStart;
  runtime.AddFrameHandler(Engine::FramePhase::Input, [&frameStats, &loadingStats, &frameStart, &gameStart] {
    const auto now = std::chrono::steady_clock::now();
    if (frameStart.frame >= 0) {
      (frameStart.playing ? frameStats : loadingStats)
          .Add(frameStart.frame, frameStart.time, std::chrono::duration<double, std::milli>(now - frameStart.at).count());
    }
    frameStart = {now, Engine::Time::frameCount(), Engine::Time::timeAsDouble(), gameStart >= 0.0};
  });
  const int frames = runtime.Run(args.frames.value_or(endsByItself ? -1 : CopterApp::kDefaultFrames));
  Vantorq::HyperCasual::KitStartup::Shutdown();
  milestones.Flush();
  const bool screenshotsComplete = !render || FinishScreenshots(*render, shots);
  Say("ran {} frames ({:.2f} s of game time) in scene '{}'", frames, Engine::Time::time(),
      Engine::SceneManager::GetActiveScene()->name());
  if (render && !windowed) Say("drew {} frames for {} screenshots", render->framesDrawn(), args.screenshots.size());
  PrintSummary(timeline.summary());
  Engine::Console::WriteLine("copter: summary: " + loadingStats.LoadingLine());
  frameStats.Print("copter: summary: ");
  return screenshotsComplete ? 0 : 1;
}
