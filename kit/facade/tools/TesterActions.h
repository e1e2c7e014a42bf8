// What the tester overlay's buttons call. By default each entry calls the facade's operation
// or the kit service it names; an entry left empty is reported as unavailable when pressed.
#pragma once

#include <functional>

namespace Vantorq::HyperCasual {

struct TesterActions {
  static constexpr const char* TestPlacement = "DefaultRewardedVideo";
  static constexpr const char* TestCrashMessage = "This is a test crash, ignore.";

  std::function<void()> showVideo;
  std::function<void()> showInterstitial;
  std::function<void()> showBanner;
  std::function<void()> hideBanner;
  std::function<void()> showFps;
  std::function<void()> hideFps;
  std::function<void()> logAnalyticsEvent;
  std::function<void()> fetchRemoteConfig;
  std::function<void()> mediationIntegrationTest;
  std::function<void()> mediationTestSuite;
  std::function<void()> crashTest;

  static TesterActions Defaults();

  // The analytics event "testEvent" with keyA = 1.0 (float), keyB = "val2", keyC = 15 (int).
  static void LogTestAnalyticsEvent();
  // Asks the remote configuration service for a fetch.
  static void FetchRemoteConfig();
  static void ValidateMediationIntegration();
  static void LaunchMediationTestSuite();
  // Hands a java.lang.Exception with TestCrashMessage to the Android main thread's
  // uncaught-exception handler.
  static void CrashTest();
};

}  // namespace Vantorq::HyperCasual
