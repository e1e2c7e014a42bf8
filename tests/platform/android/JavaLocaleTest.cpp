// java.util.Locale answers the device profile's locale.
#include <gtest/gtest.h>

#include "android/AndroidJava.h"
#include "device/DeviceProfile.h"

namespace {

// The current device profile is shared by the whole process, so it is put back to the default
// after each test; otherwise the last locale set here would leak into later tests.
class JavaLocaleTest : public ::testing::Test {
 protected:
  void TearDown() override { Android::DeviceProfile::SetCurrent({}); }
};

TEST_F(JavaLocaleTest, DefaultFollowsTheDeviceProfile) {
  struct Case {
    const char* language;
    const char* country;
    const char* text;
  };
  // The third case has no country, and its text must then be "fr" without a trailing underscore.
  for (const Case& c : {Case{"de", "AT", "de_AT"}, Case{"pt", "BR", "pt_BR"}, Case{"fr", "", "fr"}}) {
    Android::DeviceProfile device;
    device.locale = {c.language, c.country};
    Android::DeviceProfile::SetCurrent(device);
    const auto locale = Android::AndroidJavaClass("java.util.Locale").CallStatic<Android::AndroidJavaObject>("getDefault");
    ASSERT_TRUE(locale) << c.text;
    EXPECT_EQ(locale.Call<std::string>("getLanguage"), c.language);
    EXPECT_EQ(locale.Call<std::string>("getCountry"), c.country);
    EXPECT_EQ(locale.Call<std::string>("toString"), c.text);
  }
}

// The parts come from the two constructor arguments; no device profile is set here.
TEST_F(JavaLocaleTest, ConstructedLocaleKeepsItsParts) {
  const Android::AndroidJavaObject locale("java.util.Locale", std::string("tr"), std::string("TR"));
  EXPECT_EQ(locale.Call<std::string>("toString"), "tr_TR");
}

}  // namespace
