// The tester overlay's default actions over the facade, the kit's services, the mediation SDK
// and the Android side.
#include "kit/facade/tools/TesterActions.h"

#include <string>

#include "android/AndroidJava.h"
#include "android/SystemToolClasses.h"
#include "engine/log/Debug.h"
#include "kit/core/services/Core.h"
#include "kit/facade/ZelSDK.h"
#include "kit/remoteconfig/IFirebaseRemoteConfigService.h"
#include "kit/sdkservices/firebase/IFirebaseService.h"
#include "sdks/mediation/MediationSdk.h"

namespace Vantorq::HyperCasual {

// Builds the set of callbacks behind the tester overlay's buttons. Ads and the frame-rate counter
// go straight to the facade, while analytics, remote configuration, the mediation checks and the
// test crash go through the static helpers below. Defaults only stores the callables and runs none
// of them; services are looked up when a button is pressed, so the set can be built before they
// exist. Each entry can be replaced or cleared afterwards without touching the others.
TesterActions TesterActions::Defaults() {
  TesterActions actions;
  // The entries take no arguments, so the lambda supplies the placement name.
  actions.showVideo = [] { ZelSDK::ShowRewarded(TestPlacement); };
  // The interstitial test uses the rewarded placement's name as well.
  actions.showInterstitial = [] { ZelSDK::ShowInterstitial(TestPlacement); };
  actions.showBanner = &ZelSDK::ShowBanner;
  actions.hideBanner = &ZelSDK::HideBanner;
  actions.showFps = &ZelSDK::ShowFPSCounter;
  actions.hideFps = &ZelSDK::HideFPSCounter;
  actions.logAnalyticsEvent = &LogTestAnalyticsEvent;
  actions.fetchRemoteConfig = &FetchRemoteConfig;
  actions.mediationIntegrationTest = &ValidateMediationIntegration;
  actions.mediationTestSuite = &LaunchMediationTestSuite;
  actions.crashTest = &CrashTest;
  return actions;
}

void TesterActions::LogTestAnalyticsEvent() {
  // Looked up on each press, so a service registered later is found by the next one.
  auto* analytics = Core::GetService<Tamrel::Firebase::IFirebaseService>();
  if (!analytics) {
    ::Engine::Debug::LogWarning("TestZelSDK :: no analytics service for the test event");
    return;
  }
  // Spelling out std::string and std::int32_t fixes the parameter types, so one event carries a
  // float, a string and an integer.
  analytics->LogEvent("testEvent", {{"keyA", 1.0f}, {"keyB", std::string("val2")}, {"keyC", std::int32_t{15}}});
}

void TesterActions::FetchRemoteConfig() {
  auto* remote = Core::GetService<Tamrel::Firebase::IFirebaseRemoteConfigService>();
  if (!remote) {
    ::Engine::Debug::LogWarning("TestZelSDK :: no remote configuration service to fetch from");
    return;
  }
  remote->FetchRemoteConfig();
}

void TesterActions::ValidateMediationIntegration() { ::Engine::Mediation::MediationSdk::Current()->ValidateIntegration(); }

void TesterActions::LaunchMediationTestSuite() { ::Engine::Mediation::MediationSdk::Current()->LaunchTestSuite(); }

void TesterActions::CrashTest() {
  try {
    Android::AndroidJavaClass looperClass(Android::kLooperClass);
    auto looper = looperClass.CallStatic<Android::AndroidJavaObject>("getMainLooper");
    auto thread = looper.Call<Android::AndroidJavaObject>("getThread");
    // The handler is called directly instead of throwing from here: it receives the main thread
    // and the exception as if that thread had failed, whichever thread runs this method.
    auto handler = thread.Call<Android::AndroidJavaObject>("getUncaughtExceptionHandler");
    Android::AndroidJavaObject exception(Android::kExceptionClass, TestCrashMessage);
    // Without a handler there is nobody to receive the exception, and the test ends without a
    // crash.
    if (handler) handler.Call("uncaughtException", thread, exception);
    exception.Dispose();
    handler.Dispose();
    thread.Dispose();
    looper.Dispose();
    looperClass.Dispose();
  } catch (const Android::AndroidJavaException& error) {
    ::Engine::Debug::LogWarning(std::string("TestZelSDK :: the test crash did not reach the Java side: ") + error.what());
  }
}

}  // namespace Vantorq::HyperCasual
