// The device region: the country table (its size, order, the ISO rows and the two legacy
// exceptions), the fallback for unknown codes, and the whole way from the device profile's
// locale through the Android side's native utility.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <set>
#include <string>

#include "EngineTestSupport.h"
#include "device/DeviceProfile.h"
#include "engine/core/GameObject.h"
#include "kit/facade/tools/DeviceRegionMechanism.h"

namespace {

using Vantorq::HyperCasual::DeviceRegionMechanism;

TEST(DeviceRegionTable, HoldsEachOf126CountriesOnceInAlphabeticalOrder) {
  const auto& table = DeviceRegionMechanism::Countries();
  ASSERT_EQ(table.size(), 126u);
  EXPECT_EQ(table.front().first, "AFG");
  EXPECT_EQ(table.back().first, "ZWE");
  std::set<std::string_view> twoLetter;
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].first, table[i].first) << i;
  for (const auto& row : table) twoLetter.insert(row.second);
  EXPECT_EQ(twoLetter.size(), table.size());
}

// Every row is ISO 3166-1 as ICU knows it, except the two legacy codes the table keeps.
TEST(DeviceRegionTable, RowsFollowIsoExceptTheTwoLegacyCodes) {
  for (const auto& [three, two] : DeviceRegionMechanism::Countries()) {
    if (three == "TAJ" || three == "SCG") continue;
    const icu::Locale locale("", std::string(two).c_str());
    EXPECT_EQ(std::string(locale.getISO3Country()), three) << two;
  }
  EXPECT_EQ(DeviceRegionMechanism::ToTwoLetterCode("TAJ"), "TJ");
  EXPECT_EQ(DeviceRegionMechanism::ToTwoLetterCode("SCG"), "CS");
}

TEST(DeviceRegionTable, LooksUpAnyCaseAndFallsBackToUs) {
  struct Case {
    const char* code;
    const char* region;
  };
  for (const Case& c : {Case{"deu", "DE"}, Case{"Gbr", "GB"}, Case{"XYZ", "US"}, Case{"TJK", "US"}, Case{"", "US"},
                        Case{"DE", "US"}, Case{"DEUX", "US"}}) {
    EXPECT_EQ(DeviceRegionMechanism::ToTwoLetterCode(c.code), c.region) << c.code;
  }
}

class DeviceRegionFromDevice : public EngineTest::EngineFixture {
 protected:
  void TearDown() override { Android::DeviceProfile::SetCurrent({}); }
};

// The device's locale reaches the table through the native utility's three-letter code; a
// country the table lacks (Tajikistan's current code) and a locale without one read "US".
TEST_F(DeviceRegionFromDevice, DeviceLocaleCountryGivesTheRegion) {
  auto* mechanism = Engine::GameObject::Create("DeviceRegionMechanism")->AddComponent<DeviceRegionMechanism>();
  struct Case {
    const char* country;
    const char* region;
  };
  for (const Case& c : {Case{"DE", "DE"}, Case{"JP", "JP"}, Case{"RS", "RS"}, Case{"TJ", "US"}, Case{"", "US"}}) {
    Android::DeviceProfile device;
    device.locale = {"en", c.country};
    Android::DeviceProfile::SetCurrent(device);
    EXPECT_EQ(mechanism->GetDeviceLocalization(), c.region) << c.country;
  }
}

}  // namespace
