// Test support for the impression tracker: a restartable runtime on a manual clock over one
// persistent folder, recorded calls of the tracker's services, and frame pumping while answers
// travel over loopback.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "kit/ads/AdImpressionTracker.h"
#include "kit/ads/ImpressionTrackerServices.h"

namespace AdsTest {

// What the tracker reported to the analytics, attribution and social-SDK services.
struct RecordedCalls {
  std::vector<std::string> analytics;
  std::vector<std::string> attribution;
  std::vector<std::string> social;
  std::vector<std::pair<double, std::string>> purchases;
  std::optional<Vantorq::HyperCasual::ImpressionTrackerServices::RemoteMap> remote;  // none: not loaded
  bool socialInitialized = true;
};

inline Vantorq::HyperCasual::ImpressionTrackerServices ServicesFor(std::string baseUrl, RecordedCalls& calls) {
  Vantorq::HyperCasual::ImpressionTrackerServices services;
  services.impressionServerUrl = std::move(baseUrl);
  services.appId = [] { return std::string("com.copter.test"); };
  services.attributionDeviceId = [] { return std::string("af-device-1"); };
  services.sendAttributionEvent = [&calls](std::string_view name) { calls.attribution.emplace_back(name); };
  services.logAnalyticsEventOnce = [&calls](std::string_view name) { calls.analytics.emplace_back(name); };
  services.socialLogEvent = [&calls](std::string_view name) { calls.social.emplace_back(name); };
  services.socialLogPurchase = [&calls](double amount, std::string_view currency) { calls.purchases.emplace_back(amount, currency); };
  services.socialIsSdkInitialized = [&calls] { return calls.socialInitialized; };
  services.loadedRemoteConfig = [&calls] { return calls.remote; };
  return services;
}

class TrackerRuntime {
 public:
  TrackerRuntime() { Restart(); }

  // A new runtime over the same persistent folder, as after the app was closed and opened again.
  void Restart() {
    runtime_.reset();
    runtime_ = std::make_unique<Engine::Runtime>(EngineTest::TestOptions(folder_.path()));
  }
  Engine::Runtime& runtime() { return *runtime_; }

  void Frame(float dt) { runtime_->Step(dt); }
  // Frames of no game time until `done` holds, giving transfers real time to travel; bounded.
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 20000; ++i) {
      if (done()) return true;
      runtime_->Step(0.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

 private:
  EngineTest::TempFolder folder_;
  std::unique_ptr<Engine::Runtime> runtime_;
};

}  // namespace AdsTest
