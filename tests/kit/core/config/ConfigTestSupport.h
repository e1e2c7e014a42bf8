// Fixture for configuration tests: a runtime whose data folder (with Resources/Core/config.json)
// and persistent folder are fresh temporary folders, and a capture of the engine log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "EngineTestSupport.h"
#include "engine/log/Debug.h"
#include "engine/runtime/Application.h"
#include "kit/core/config/ConfigTools.h"
#include "kit/core/services/ComponentHostService.h"

namespace ConfigTest {

// Gives each test its own runtime over a fresh temporary folder, so shipped files, stored patches
// and log messages do not mix between tests. A test writes the configuration with Ship, then calls
// Load to read it. The members depend on their order: the runtime is built from the folder's path
// and destroyed before the folder.
class ConfigFixture : public ::testing::Test {
 protected:
  ConfigFixture() { Tamrel::Engine::Application::CacheRuntimeValues(); }  // as the start-up hook does

  static ::Engine::RunOptions Options(const std::filesystem::path& root) {
    auto options = EngineTest::TestOptions(root);
    options.dataPath = (root / "data").string();
    return options;
  }

  // Binary mode keeps the bytes as given, which matters where the text is hashed.
  void Ship(std::string_view text) {
    const auto file = folder.path() / "data" / "Resources" / "Core" / "config.json";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::filesystem::path Persistent(std::string_view name = {}) const {
    return std::filesystem::path(::Engine::Application::persistentDataPath()) / std::string(name);
  }
  // A file that cannot be opened reads as an empty string.
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  static std::shared_ptr<Tamrel::Config::Config> Load() { return Tamrel::Config::ConfigTools::LoadConfig(true); }
  // "<absent>" keeps a missing property apart from one whose value is "null".
  static std::string Value(const Tamrel::PropertyTree& tree, std::string_view path) {
    const auto property = tree.FindProperty(path);
    return property ? property->Value() : "<absent>";
  }

  EngineTest::TempFolder folder;
  ::Engine::Runtime runtime{Options(folder.path())};
  ::Engine::ScopedLogCapture log;
};

}  // namespace ConfigTest
