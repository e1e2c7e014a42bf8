// The facade's device tools: the installed-app probe over the device profile's packages, the
// Wi-Fi settings shortcut as the activity records it, and the module table.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "EngineTestSupport.h"
#include "android/SystemToolClasses.h"
#include "device/DeviceProfile.h"
#include "engine/core/GameObject.h"
#include "kit/facade/tools/AndroidShortcuts.h"
#include "kit/facade/tools/WhitelistMechanism.h"
#include "kit/facade/tools/ZelCoreModules.h"
#include "sdks/SdkCallLog.h"

namespace {

using Vantorq::HyperCasual::AndroidShortcuts;
using Vantorq::HyperCasual::WhitelistMechanism;
using Vantorq::HyperCasual::ZelCoreModules;

// The current device profile is shared beyond a single test, so TearDown puts a default one back.
// Without that, the packages set here would still answer probes in whichever test runs next.
class DeviceTools : public EngineTest::EngineFixture {
 protected:
  void TearDown() override { Android::DeviceProfile::SetCurrent({}); }
};

TEST_F(DeviceTools, WhitelistAnswersFromTheInstalledPackagesAndIsTheClassWideInstance) {
  EXPECT_EQ(WhitelistMechanism::instance(), nullptr);
  auto* go = Engine::GameObject::Create("WhitelistMechanism");
  auto* whitelist = go->AddComponent<WhitelistMechanism>();
  EXPECT_EQ(WhitelistMechanism::instance(), whitelist);

  Android::DeviceProfile device;
  device.installedPackages = {"com.example.maps"};
  Android::DeviceProfile::SetCurrent(device);
  // The package list names just one app, yet the app's own identifier also answers true, so HasApp
  // does not need it listed.
  EXPECT_TRUE(whitelist->HasApp("com.example.maps"));
  EXPECT_TRUE(whitelist->HasApp(runtime.options().identifier));  // the app itself
  EXPECT_FALSE(whitelist->HasApp("com.example.absent"));
  EXPECT_FALSE(whitelist->IsFbInstalled());

  // The changed profile is passed to SetCurrent again and the same component is asked once more.
  // The answer turns from false to true, so the earlier negative result must not be remembered.
  device.installedPackages.push_back("com.facebook.orca");
  Android::DeviceProfile::SetCurrent(device);
  EXPECT_TRUE(whitelist->IsFbInstalled());

  Engine::Object::Destroy(go);
  // Destroy is followed by a frame before the class-wide pointer is checked, which gives the
  // removal time to take effect.
  Frame();
  EXPECT_EQ(WhitelistMechanism::instance(), nullptr);
}

TEST_F(DeviceTools, WifiShortcutStartsTheSettingsActivity) {
  AndroidShortcuts::ShowWifiSettings();
  const auto starts = Engine::SdkCallLog::Current()->Calls(Android::kAndroidSystemLog, "startActivity");
  // An ASSERT, because the next line indexes the first entry.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].args.at("action"), "android.settings.WIFI_SETTINGS");
}

TEST_F(DeviceTools, ModuleTableListsTheKitsModulesThenTheApp) {
  const auto table = ZelCoreModules::Build("2.3.1", "Copter", "com.vantorq.copter");
  // The 37 rows are 34 modules followed by three rows about the app at indexes 34 to 36. The size
  // is asserted first because the checks below index up to 36.
  ASSERT_EQ(table.size(), 37u);
  const std::regex version(R"(\d+\.\d+\.\d+\.\d+/beta)");
  for (std::size_t i = 0; i < 34; ++i) EXPECT_TRUE(std::regex_match(table[i].second, version)) << table[i].first;
  EXPECT_EQ(table[34], (std::pair<std::string, std::string>{"Bundle Version", "2.3.1"}));
  EXPECT_EQ(table[35], (std::pair<std::string, std::string>{"Product Name", "Copter"}));
  EXPECT_EQ(table[36], (std::pair<std::string, std::string>{"Application Identifier", "com.vantorq.copter"}));
  // The attribution metadata reads these modules' versions.
  for (const char* name : {"CrossPromo Decorator", "CrossPromo Server Connector", "Advertisements"}) {
    // A count of exactly one catches both a missing name and a duplicate, which would make a
    // lookup by name ambiguous.
    EXPECT_EQ(std::count_if(table.begin(), table.end(), [name](const auto& entry) { return entry.first == name; }), 1) << name;
  }
  // Build takes the app's values as arguments; Modules takes none, and its last row must carry the
  // running application's identifier.
  const auto& running = ZelCoreModules::Modules();
  ASSERT_EQ(running.size(), 37u);
  EXPECT_EQ(running[36].second, runtime.options().identifier);
}

}  // namespace
