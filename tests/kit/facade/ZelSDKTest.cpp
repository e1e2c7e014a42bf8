// The facade comes into being once, survives scene loads and stays dead once destroyed.
#include "kit/facade/ZelSDK.h"

#include <gtest/gtest.h>

#include "EngineTestSupport.h"

namespace {

using Vantorq::HyperCasual::ZelSDK;

// Each test starts with the class state of ZelSDK cleared and scene A booted, then goes through
// the static entry points and compares what Instance() returns with the objects in the world. That
// state is static and outlives a runtime, so it is reset both before and after a test; otherwise
// the facade destroyed in one test would stay dead in the next.
class ZelSDKStart : public EngineTest::EngineFixture {
 protected:
  void SetUp() override {
    ZelSDK::ResetClassStateForTests();
    Engine::SceneManager::RegisterScene("A", [](Engine::Scene&) {});
    Engine::SceneManager::RegisterScene("B", [](Engine::Scene&) {});
    runtime.Boot("A");
  }
  void TearDown() override { ZelSDK::ResetClassStateForTests(); }
};

TEST_F(ZelSDKStart, StartsOnceAndSurvivesSceneLoads) {
  ZelSDK::StartZelSDK();
  ZelSDK* first = ZelSDK::Instance();
  ASSERT_NE(first, nullptr);
  ZelSDK::StartZelSDK();
  EXPECT_EQ(ZelSDK::Instance(), first);
  EXPECT_EQ(runtime.world().FindObjectsOfType<ZelSDK>().size(), 1u);
  EXPECT_EQ(first->gameObject()->name(), "ZelSDK");
  Engine::SceneManager::LoadScene("B");
  EXPECT_EQ(ZelSDK::Instance(), first);
}

TEST_F(ZelSDKStart, InstanceStartsTheFacadeOnDemand) {
  ASSERT_NE(ZelSDK::Instance(), nullptr);
  EXPECT_NE(Engine::GameObject::Find("ZelSDK"), nullptr);
}

TEST_F(ZelSDKStart, DestroyedFacadeStaysDead) {
  ZelSDK::StartZelSDK();
  Engine::Object::Destroy(ZelSDK::Instance()->gameObject());
  // A frame passes before the checks, so that they see the world after the destruction was carried
  // out.
  Frame();
  EXPECT_EQ(ZelSDK::Instance(), nullptr);
  ZelSDK::StartZelSDK();
  EXPECT_EQ(Engine::GameObject::Find("ZelSDK"), nullptr);
}

}  // namespace
