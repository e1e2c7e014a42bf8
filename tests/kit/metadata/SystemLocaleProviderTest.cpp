// The system locale provider reads culture and region from the device profile's locale.
#include <gtest/gtest.h>

#include "device/DeviceProfile.h"
#include "kit/metadata/SystemLocaleProvider.h"

namespace {

using Tamrel::Metadata::RegionInfo;
using Tamrel::Metadata::SystemLocaleProvider;
using Tamrel::Utility::CultureInfo;

class SystemLocaleProviderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SystemLocaleProvider::ResetToDefaults();
    Android::DeviceProfile::SetCurrent({});
  }
};

TEST_F(SystemLocaleProviderTest, BeforeInitializeTheCultureIsInvariant) {
  EXPECT_EQ(SystemLocaleProvider::CultureInfo().Name(), "");
  EXPECT_EQ(SystemLocaleProvider::TwoLetterISOLanguageName(SystemLocaleProvider::CultureInfo()), "iv");
  EXPECT_EQ(SystemLocaleProvider::RegionInfo(), RegionInfo::CurrentRegion());
}

TEST_F(SystemLocaleProviderTest, CultureAndRegionFollowTheDeviceLocale) {
  struct Case {
    const char* language;
    const char* country;
    std::string culture;  // empty: the runtime's current culture
    std::string region;   // empty: the runtime's current region
    const char* twoLetter;
  };
  const Case cases[] = {
      {"en", "GB", "en-GB", "GB", "en"},
      {"de", "at", "de-AT", "AT", "de"},
      {"fr", "", "fr", "", "fr"},       // no country: the language alone, the runtime's region
      {"pt", "ZZ", "pt", "", "pt"},     // an unknown country code is not accepted
      {"qq", "US", "", "US", nullptr},  // an unknown language: the runtime's culture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + "_" + c.country);
    Android::DeviceProfile device;
    device.locale = {c.language, c.country};
    Android::DeviceProfile::SetCurrent(device);
    SystemLocaleProvider::Initialize();
    const auto culture = SystemLocaleProvider::CultureInfo();
    EXPECT_EQ(culture.Name(), c.culture.empty() ? CultureInfo::CurrentCulture().Name() : c.culture);
    EXPECT_EQ(SystemLocaleProvider::RegionInfo().TwoLetterISORegionName(),
              c.region.empty() ? RegionInfo::CurrentRegion().Name() : c.region);
    if (c.twoLetter) {
      EXPECT_EQ(SystemLocaleProvider::TwoLetterISOLanguageName(culture), c.twoLetter);
    }
  }
}

}  // namespace
