// The Android-side classes behind the kit's device tools: the native utility's ISO country from
// the device profile, activity starts with their intent's action, and the main thread's
// uncaught-exception handler, which reports and lets the run go on.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "android/AndroidJava.h"
#include "android/SystemToolClasses.h"
#include "device/DeviceProfile.h"
#include "engine/log/Debug.h"
#include "sdks/SdkCallLog.h"

namespace {

using Android::AndroidJavaClass;
using Android::AndroidJavaObject;

// The tests call the Java classes by name and then look in the SDK call log for what those calls
// left behind. The fixture's runtime supplies the activity, and the device profile is reset
// afterwards because it is global.
class SystemToolClasses : public EngineTest::EngineFixture {
 protected:
  void TearDown() override { Android::DeviceProfile::SetCurrent({}); }
  // Looks only at entries logged under the Android system's name, so calls by other SDKs cannot
  // change the counts.
  static std::vector<Engine::SdkCall> Calls(std::string_view call) {
    return Engine::SdkCallLog::Current()->Calls(Android::kAndroidSystemLog, call);
  }
  static AndroidJavaObject Activity() {
    return AndroidJavaClass(Android::kEnginePlayerClass).GetStatic<AndroidJavaObject>("currentActivity");
  }
};

TEST_F(SystemToolClasses, NativeUtilityAnswersTheThreeLetterCountryOfTheDeviceLocale) {
  struct Case {
    const char* country;
    const char* iso3;
  };
  // The three-letter code cannot be formed by adding a letter to the two-letter one: RS gives SRB.
  // A locale without a country gives an empty code, not an error.
  for (const Case& c : {Case{"US", "USA"}, Case{"DE", "DEU"}, Case{"TJ", "TJK"}, Case{"RS", "SRB"}, Case{"", ""}}) {
    SCOPED_TRACE(c.country);
    Android::DeviceProfile device;
    device.locale = {"en", c.country};
    Android::DeviceProfile::SetCurrent(device);
    const auto utility = AndroidJavaClass(Android::kNativeUtilityClass).CallStatic<AndroidJavaObject>("instance");
    ASSERT_TRUE(utility);
    EXPECT_EQ(utility.Call<std::string>("getISOCountry"), c.iso3);
  }
}

TEST_F(SystemToolClasses, StartedActivityIsRecordedWithItsActionAndTheActivityKeepsItsOtherMethods) {
  const AndroidJavaObject intent(Android::kIntentClass, "android.settings.WIFI_SETTINGS");
  EXPECT_EQ(intent.Call<std::string>("getAction"), "android.settings.WIFI_SETTINGS");
  const AndroidJavaObject activity = Activity();
  // The activity is the engine's own object, so startActivity must work next to its other methods;
  // the package name and package manager are checked below for that reason.
  activity.Call("startActivity", intent);
  const auto starts = Calls("startActivity");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].args.at("action"), "android.settings.WIFI_SETTINGS");

  EXPECT_EQ(activity.Call<std::string>("getPackageName"), runtime.options().identifier);
  EXPECT_TRUE(activity.Call<AndroidJavaObject>("getPackageManager"));
  EXPECT_THROW(activity.Call("startActivity", nullptr), Android::AndroidJavaException);
  // The call with a null intent threw before anything was recorded, so the count is still the 1
  // from the valid start.
  EXPECT_EQ(Calls("startActivity").size(), 1u);
}

TEST_F(SystemToolClasses, MainThreadHandlerReportsAnUncaughtExceptionAndTheRunGoesOn) {
  Engine::ScopedLogCapture capture;
  // Follows the Java route to the handler: main looper, its thread, then that thread's handler.
  const auto looper = AndroidJavaClass(Android::kLooperClass).CallStatic<AndroidJavaObject>("getMainLooper");
  const auto thread = looper.Call<AndroidJavaObject>("getThread");
  EXPECT_EQ(thread.Call<std::string>("getName"), "main");
  const auto handler = thread.Call<AndroidJavaObject>("getUncaughtExceptionHandler");
  ASSERT_TRUE(handler);
  const AndroidJavaObject exception(Android::kExceptionClass, "something broke");
  // The handler is called directly and nothing is thrown in C++. It must leave two traces: a log
  // entry with the thread, exception class and message as separate arguments, and one error line
  // that joins them.
  handler.Call("uncaughtException", thread, exception);

  const auto reports = Calls("uncaughtException");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].args.at("thread"), "main");
  EXPECT_EQ(reports[0].args.at("exception"), "java.lang.Exception");
  EXPECT_EQ(reports[0].args.at("message"), "something broke");
  EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "Uncaught exception in thread \"main\": java.lang.Exception: something broke"));
  Frame();  // still running
}

}  // namespace
