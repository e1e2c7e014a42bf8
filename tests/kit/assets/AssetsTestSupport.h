// Shared pieces of the assets tests: a runtime on a manual clock over a temporary persistent
// folder, the core's configuration with a chosen "CoreAssets" node, the server emulator, and
// frame pumping until a condition holds (a bound on frames, never on time).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "BackendFixture.h"
#include "EngineTestSupport.h"
#include "engine/log/Debug.h"
#include "kit/assets/AssetsService.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"

namespace AssetsTest {

namespace fs = std::filesystem;

class AssetsFixture : public BackendTest::BackendFixture {
 protected:
  void SetUp() override {
    BackendTest::BackendFixture::SetUp();
    auto options = EngineTest::TestOptions(folder_.path());
    Options(options);
    runtime_ = std::make_unique<Engine::Runtime>(std::move(options));
    Tamrel::Engine::Application::CacheRuntimeValues();
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree(
        R"({"LoggerConfiguratorConfigNode": {"releaseBuildFilterSettings": {"typeFilter": 7}}})"));
    fs::create_directories(Persistent());
  }
  void TearDown() override {
    if (service_ && service_->IsInitialized()) service_->Deinitialize();
    // Cancelled downloads report in a later frame.
    for (int i = 0; i < 50; ++i) Frame();
    service_.reset();
    Core::CoreInitializer().ResetConfig();
    runtime_.reset();
    BackendTest::BackendFixture::TearDown();
  }

  // Last changes to the runtime's options.
  virtual void Options(Engine::RunOptions&) const {}

  // Replaces the "CoreAssets" node; "{server}" in the text becomes the emulator's URL.
  void Assets(std::string json) {
    for (auto at = json.find("{server}"); at != std::string::npos; at = json.find("{server}")) json.replace(at, 8, Url(""));
    Core::Config()->RemoveKey("CoreAssets");
    Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree("{\"CoreAssets\": " + json + "}"));
  }
  Tamrel::Assets::AssetsService& Service() {
    if (!service_) {
      service_ = std::make_unique<Tamrel::Assets::AssetsService>();
      service_->Initialize();
    }
    return *service_;
  }

  fs::path Persistent() const { return folder_.path() / "persistent"; }
  // Writes a file below the persistent folder (folders made as needed).
  void Write(const std::string& relative, const std::string& bytes) const {
    const fs::path path = Persistent() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  bool Exists(const std::string& relative) const { return fs::exists(Persistent() / relative); }
  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::string Sample(const std::string& relative) {
    return ReadAll(fs::path(COPTER_BACKEND_DATA_DIR) / "content" / relative);
  }
  // Every regular file below the persistent folder, relative to it.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Persistent())) {
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), Persistent()).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // Injects faults through the emulator's POST /faults.
  void Faults(const std::string& json) { ASSERT_EQ(Post("/faults", json).statusCode, 200); }

  void Frame() { runtime_->Step(1.0f / 60.0f); }
  template <class F>
  bool RunUntil(F done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      Frame();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  EngineTest::TempFolder folder_;
  std::unique_ptr<Engine::Runtime> runtime_;
  std::unique_ptr<Tamrel::Assets::AssetsService> service_;
  Engine::ScopedLogCapture logs;
};

}  // namespace AssetsTest
