// A runtime whose folders lie in a fresh temporary directory (data, persistent, cache and an
// application package folder), with the main-thread queue drained every frame as the host
// service does.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "EngineTestSupport.h"
#include "engine/log/Debug.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/utility/ThreadUtility.h"

namespace FilesTest {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class FilesFixture : public ::testing::Test {
 protected:
  static Engine::RunOptions Options(const std::filesystem::path& root) {
    Engine::RunOptions options = EngineTest::TestOptions(root);
    options.dataPath = (root / "data").string();
    options.applicationPackagePath = (root / "package").string();
    return options;
  }

  FilesFixture() {
    Tamrel::Utility::ThreadUtility::SetMainThreadId();
    Tamrel::Engine::Application::CacheRuntimeValues();  // as the start-up hook does before the first scene
    runtime.AddFrameHandler(Engine::FramePhase::AfterRoutines, [] { Tamrel::Utility::ThreadUtility::InvokeAwaitingCallbacks(); });
    for (const char* sub : {"data", "persistent", "cache", "package/assets"}) std::filesystem::create_directories(root() / sub);
  }

  const std::filesystem::path& root() const { return folder.path(); }
  void Frame() { runtime.Step(1.0f / 60.0f); }

  EngineTest::TempFolder folder;
  Engine::Runtime runtime{Options(folder.path())};
  Engine::ScopedLogCapture engineLog;
};

}  // namespace FilesTest
