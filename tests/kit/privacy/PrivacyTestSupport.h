// Shared pieces of the privacy tests: a runtime over a persistent folder that can be restarted,
// the core's configuration with a chosen "consent" node, recording consent views that answer
// from a table on the main thread in a later frame, and the "consent" milestones written.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/async/MainThreadQueue.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/services/ComponentHostService.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/ServiceInterfaces.h"
#include "kit/privacy/IConsentView.h"
#include "kit/privacy/KitPrivacyRegistration.h"

namespace PrivacyTest {

using Tamrel::Privacy::ConsentState;
using Tamrel::Privacy::ConsentStatus;
using Tamrel::Privacy::ConsentType;
using Tamrel::Privacy::ConsentViewResult;

// What one recording view class answers and what it was shown.
struct ViewScript {
  ConsentType supported = ConsentType::All;
  std::map<ConsentType, ConsentStatus> answers;  // a type missing here keeps its given status
  std::string error;                             // non-empty: the view fails with it
  std::vector<std::vector<ConsentState>> shown;
};

class TableView final : public Tamrel::Privacy::IConsentView {
 public:
  explicit TableView(std::shared_ptr<ViewScript> script) : script_(std::move(script)) {}
  ConsentType SupportedConsentTypes() const override { return script_->supported; }
  bool SupportsConsentManagement() const override { return true; }
  Engine::Task<ConsentViewResult> Show(std::vector<ConsentState> states) override {
    script_->shown.push_back(states);
    auto answer = std::make_shared<Engine::TaskCompletionSource<ConsentViewResult>>();
    // Answered in a later frame, on the main thread, as the real views do.
    Engine::MainThreadQueue::Current()->Post([answer, script = script_, states] {
      if (!script->error.empty()) return answer->SetResult(ConsentViewResult(script->error));
      std::vector<ConsentState> result;
      for (const auto& state : states) {
        const auto found = script->answers.find(state.ConsentType());
        result.emplace_back(state.ConsentType(), found == script->answers.end() ? state.ConsentStatus() : found->second);
      }
      answer->SetResult(ConsentViewResult(std::move(result)));
    });
    return answer->GetTask();
  }

 private:
  std::shared_ptr<ViewScript> script_;
};

class PrivacyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    StartRuntime();
    milestones_ = Engine::Milestones::Listen([this](const Engine::Milestone& m) {
      if (m.subsystem != "consent") return;
      const std::lock_guard lock(mutex_);
      written_.push_back(m.text);
    });
  }
  void TearDown() override {
    Engine::Milestones::Unlisten(milestones_);
    StopRuntime();
  }

  // The core with kit_privacy's classes and the shipped configuration.
  void StartRuntime() {
    runtime_ = std::make_unique<Engine::Runtime>(EngineTest::TestOptions(folder_.path()));
    Tamrel::Engine::Application::CacheRuntimeValues();
    Tamrel::Utility::ReflectionUtility::Clear();
    Tamrel::RegisterServiceContracts();
    Tamrel::RegisterKitPrivacyClasses();
    for (const auto& [name, script] : scripts_) RegisterView(name, script);
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
    // Info lines pass in optimised builds too: tests read them.
    Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree(
        R"({"LoggerConfiguratorConfigNode": {"releaseBuildFilterSettings": {"typeFilter": 7}}})"));
  }
  void StopRuntime() {
    if (Core::IsInitialized()) Core::ShutDown(true);
    Core::CoreInitializer().ResetConfig();
    Tamrel::Utility::ReflectionUtility::Clear();
    runtime_.reset();
  }
  // A new runtime over the same persistent folder, as a second run of the program.
  void Restart() {
    StopRuntime();
    for (auto& [name, script] : scripts_) script->shown.clear();
    StartRuntime();
  }

  // Registers "Test.<name>" answering from the returned script.
  std::shared_ptr<ViewScript> View(const std::string& name, ConsentType supported = ConsentType::All) {
    auto script = std::make_shared<ViewScript>();
    script->supported = supported;
    scripts_["Test." + name] = script;
    RegisterView("Test." + name, script);
    return script;
  }
  static void RegisterView(const std::string& fullName, const std::shared_ptr<ViewScript>& script) {
    auto info = Tamrel::Utility::TypeInfo::Of(fullName, {"Tamrel.Privacy.IConsentView"});
    info.factory = [script] { return std::unique_ptr<Tamrel::Utility::ReflectedObject>(std::make_unique<TableView>(script)); };
    Tamrel::Utility::ReflectionUtility::Register(std::move(info));
  }

  // Replaces the configuration's "consent" node (absent with an empty text).
  static void Consent(std::string_view json) {
    Core::Config()->RemoveKey("consent");
    if (!json.empty()) Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree("{\"consent\": " + std::string(json) + "}"));
  }

  void Frame() { runtime_->Step(1.0f / 60.0f); }
  // Runs frames until `done` or a bound of frames (a hang, not a timing check).
  template <class F>
  bool RunUntil(F done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      Frame();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  template <class T>
  T Await(const Engine::Task<T>& task) {
    const auto completed = [&task] { return task.IsCompleted(); };
    EXPECT_TRUE(RunUntil(completed));
    return task.Result();
  }

  std::vector<std::string> Written() {
    const std::lock_guard lock(mutex_);
    return std::exchange(written_, {});
  }

  EngineTest::TempFolder folder_;
  std::unique_ptr<Engine::Runtime> runtime_;
  Engine::ScopedLogCapture logs;
  std::map<std::string, std::shared_ptr<ViewScript>> scripts_;

 private:
  std::mutex mutex_;
  std::vector<std::string> written_;
  int milestones_ = 0;
};

}  // namespace PrivacyTest
