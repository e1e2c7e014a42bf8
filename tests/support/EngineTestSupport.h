// Shared fixture for tests that need a running engine: a runtime on a manual clock, with its
// persistent folder in a fresh temporary directory, and a recorder for hook calls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/async/RoutineScheduler.h"
#include "engine/runtime/World.h"

namespace EngineTest {

// A fresh folder under the system's temporary directory, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("copter-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline Engine::RunOptions TestOptions(const std::filesystem::path& persistent) {
  Engine::RunOptions options;
  options.manualClock = true;
  options.batchMode = true;
  options.persistentDataPath = (persistent / "persistent").string();
  options.temporaryCachePath = (persistent / "cache").string();
  return options;
}

class EngineFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void Frame(float dt = kFrame) { runtime.Step(dt); }
  void Frames(int count, float dt = kFrame) { runtime.StepFrames(count, dt); }
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  // Declared before the runtime so that components may still write to it while it shuts down.
  std::vector<std::string> log;
  TempFolder folder;
  Engine::Runtime runtime{TestOptions(folder.path())};
};

// Records hook calls as "name.Hook" lines into a shared log.
class Recorder : public Engine::Component {
 public:
  explicit Recorder(std::vector<std::string>& log) : log_(log) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause(true)" : "Pause(false)"); }
  void OnApplicationFocus(bool focus) override { Note(focus ? "Focus(true)" : "Focus(false)"); }
  void OnApplicationQuit() override { Note("Quit"); }

  void Note(const std::string& what) { log_.push_back(name() + "." + what); }

 private:
  std::vector<std::string>& log_;
};

}  // namespace EngineTest
