// The assets service as the core starts it: found by the core's assets contract, reading the
// "CoreAssets" node, and stopped with the core.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AssetsTestSupport.h"
#include "engine/log/Milestones.h"
#include "engine/scene/SceneManager.h"
#include "kit/assets/KitAssetsRegistration.h"
#include "kit/core/services/KitCoreRegistration.h"
#include "kit/core/services/ReflectionUtility.h"

namespace AssetsTest {
namespace {

// Runs the assets service through the whole life of the core instead of creating it directly. The
// test boots a scene, registers the core and assets classes, sets the configuration and only then
// initializes the core, pumping frames until the result arrives. It then loads a texture through
// the service the core hands out and shuts the core down. TearDown stops a core that is still
// running and clears the class registrations before the fixture takes the runtime away.
class CoreAssetsTest : public AssetsFixture {
 protected:
  void TearDown() override {
    if (Core::IsInitialized()) Core::ShutDown(true);
    Tamrel::Utility::ReflectionUtility::Clear();
    AssetsFixture::TearDown();
  }
};

TEST_F(CoreAssetsTest, TheCoreStartsTheServiceUnderItsContract) {
  std::vector<std::string> written;
  // The listener writes into a local vector by reference, so it has to be removed before the test
  // returns.
  const int listener = Engine::Milestones::Listen([&written](const Engine::Milestone& m) {
    if (m.subsystem == "assets") written.push_back(m.text);
  });
  Engine::SceneManager::RegisterScene("Game", [](Engine::Scene&) {});
  runtime_->Boot("Game");
  Tamrel::Utility::ReflectionUtility::Clear();
  Tamrel::RegisterKitCoreClasses();
  Tamrel::RegisterKitAssetsClasses();
  Assets(R"({"serverConfig": {"url": "{server}/content/"},
             "resources": [{"identifier": "logo", "defaultVariant": {"serverRelativePath": "paperpilot/banner.png"}}]})");
  std::optional<bool> started;
  Core::Initialize([&started](bool success) { started = success; });
  ASSERT_TRUE(RunUntil([&] { return started.has_value(); }));
  ASSERT_TRUE(*started);
  // The core hands out its assets contract; the cast shows that the service behind it is the real
  // one.
  auto* assets = dynamic_cast<Tamrel::Assets::AssetsService*>(Core::Assets());
  ASSERT_NE(assets, nullptr);
  EXPECT_TRUE(assets->IsInitialized());
  auto request = assets->LoadTexture("logo");
  ASSERT_TRUE(RunUntil([&] { return request->IsDone(); }));
  EXPECT_TRUE(request->IsSuccessful()) << request->Error();
  Core::ShutDown(true);
  EXPECT_FALSE(Core::IsInitialized());
  Engine::Milestones::Unlisten(listener);
  // The list is compared after the shutdown, so it also shows that stopping the service adds no
  // second "assets" milestone.
  EXPECT_EQ(written, std::vector<std::string>{"started: 1 resources, 0 cached files removed"});
}

}  // namespace
}  // namespace AssetsTest
