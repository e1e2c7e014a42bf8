// The advertising identifier service through the Java-side stand-in, which answers from the
// device profile on the Java side's thread.
#include <gtest/gtest.h>

#include <future>

#include "PrivacyTestSupport.h"
#include "android/AdvertisingIdClasses.h"
#include "device/DeviceProfile.h"
#include "android/JavaRuntime.h"
#include "kit/privacy/AndroidAdvertisingIdService.h"

namespace {

using namespace PrivacyTest;
using Tamrel::AdvertisingId::AdvertisingIdInfo;
using Tamrel::AdvertisingId::AndroidAdvertisingIdService;

// Each test puts an identifier and a limit flag into the device profile, asks a service for them
// and awaits the answer, which comes back through a listener on the Java side's thread. The
// fixture subscribes to its own service and records each reported status there, so the record is
// guarded by a mutex against the test's thread. Profile and Java class registry are shared by the
// whole process: TearDown restores the profile, and a test that removes or replaces the Java class
// registers the usual one again before it ends.
class AdvertisingIdServiceTest : public PrivacyFixture {
 protected:
  void SetUp() override {
    PrivacyFixture::SetUp();
    saved = *Android::DeviceProfile::Current();
    changed = service.ConsentStatusChanged() += [this](ConsentStatus status) {
      const std::lock_guard lock(mutex);
      events.push_back(status);
      // Once one event arrives on another thread the flag stays false. It is also true when no
      // event came at all, so the tests check Events() first.
      onJavaThread = onJavaThread && Android::JavaThread::IsCurrent();
    };
  }
  void TearDown() override {
    Android::DeviceProfile::SetCurrent(saved);
    PrivacyFixture::TearDown();
  }
  // Replaces the whole profile: settings other than these two go back to their defaults.
  static void Device(std::string id, bool limitAdTracking) {
    Android::DeviceProfile device;
    device.advertisingId.id = std::move(id);
    device.advertisingId.limitAdTracking = limitAdTracking;
    Android::DeviceProfile::SetCurrent(device);
  }
  std::vector<ConsentStatus> Events() {
    const std::lock_guard lock(mutex);
    return events;
  }
  bool AllOnJavaThread() {
    const std::lock_guard lock(mutex);
    return onJavaThread;
  }

  Android::DeviceProfile saved;
  AndroidAdvertisingIdService service;
  Engine::Event<ConsentStatus>::Handler changed;
  std::mutex mutex;
  std::vector<ConsentStatus> events;
  bool onJavaThread = true;
};

TEST_F(AdvertisingIdServiceTest, LimitAdTrackingBecomesTheConsent) {
  const std::vector<std::tuple<bool, ConsentStatus, std::string>> cases = {
      {false, ConsentStatus::Granted, "0b8e4c2a-1d3f-4e5a-8b7c-9d0e1f2a3b4c"},
      {true, ConsentStatus::Denied, "00000000-0000-0000-0000-000000000000"}};
  for (const auto& [limit, status, id] : cases) {
    Device(id, limit);
    // A new service for each case, because the cache must begin as Unknown; a shared one would
    // carry Granted from the first case into the second.
    AndroidAdvertisingIdService fresh;
    EXPECT_EQ(fresh.GetCachedConsentStatus(), ConsentStatus::Unknown);
    const AdvertisingIdInfo info = Await(fresh.GetAdvertisingIdInfoAsync());
    EXPECT_TRUE(info.IsSupported);
    EXPECT_EQ(info.Id, id);
    EXPECT_EQ(info.ConsentStatus, status);
    EXPECT_TRUE(info.ErrorMessage.empty());
    EXPECT_EQ(fresh.GetCachedConsentStatus(), status);
  }
}

TEST_F(AdvertisingIdServiceTest, CallsBeforeTheAnswerShareOneFetch) {
  Device("11111111-2222-4333-8444-555555555555", false);
  // The Java side's thread is held until both calls are made, so the answer cannot come between.
  std::promise<void> release;
  // share() turns the future into one that can be copied, so the task holding it can be copied as
  // well.
  Android::JavaThread::Post([held = release.get_future().share()] { held.wait(); });
  const auto first = service.GetAdvertisingIdInfoAsync();
  const auto second = service.GetAdvertisingIdInfoAsync();
  // Has to come before the first Await: while the Java side's thread is held, no answer can
  // arrive.
  release.set_value();
  EXPECT_EQ(Await(first).Id, "11111111-2222-4333-8444-555555555555");
  EXPECT_EQ(Await(second).Id, "11111111-2222-4333-8444-555555555555");
  std::size_t fetches = 0;
  // Both callers would get the same identifier from two fetches too, so the fetches are counted by
  // the log message each one writes.
  for (const auto& message : logs->Messages(Engine::LogType::Log))
    if (message.find("AndroidAdvertisingIdService::FetchAdvertisingIdInfo") != std::string::npos) ++fetches;
  EXPECT_EQ(fetches, 1u);
  EXPECT_EQ(Events(), std::vector<ConsentStatus>{ConsentStatus::Granted});
  EXPECT_TRUE(AllOnJavaThread());
}

TEST_F(AdvertisingIdServiceTest, OnlyAChangedStatusReplacesTheCache) {
  Device("aaaaaaaa-0000-4000-8000-000000000001", false);
  Await(service.GetAdvertisingIdInfoAsync());
  // Same setting, new identifier: the answer is returned, the cache keeps the first one.
  Device("aaaaaaaa-0000-4000-8000-000000000002", false);
  EXPECT_EQ(Await(service.GetAdvertisingIdInfoAsync()).Id, "aaaaaaaa-0000-4000-8000-000000000002");
  EXPECT_EQ(service.CachedAdvertisingIdInfo()->Id, "aaaaaaaa-0000-4000-8000-000000000001");
  // Two answers but one event, since the second was Granted again.
  EXPECT_EQ(Events(), std::vector<ConsentStatus>{ConsentStatus::Granted});
  // Tracking limited: the status changes, the cache is replaced and the change reported.
  Device("aaaaaaaa-0000-4000-8000-000000000003", true);
  Await(service.GetAdvertisingIdInfoAsync());
  EXPECT_EQ(service.CachedAdvertisingIdInfo()->Id, "aaaaaaaa-0000-4000-8000-000000000003");
  EXPECT_EQ(Events(), (std::vector<ConsentStatus>{ConsentStatus::Granted, ConsentStatus::Denied}));
  EXPECT_TRUE(AllOnJavaThread());
}

TEST_F(AdvertisingIdServiceTest, AMissingJavaClassEndsTheFetchWithAnError) {
  Android::JavaClassRegistry::Unregister(AndroidAdvertisingIdService::JavaClass);
  const AdvertisingIdInfo info = Await(service.GetAdvertisingIdInfoAsync());
  EXPECT_FALSE(info.IsSupported);
  EXPECT_FALSE(info.ErrorMessage.empty());
  EXPECT_EQ(service.GetCachedConsentStatus(), ConsentStatus::Unknown);
  // A failed fetch leaves the status Unknown and reports nothing.
  EXPECT_TRUE(Events().empty());
  // Needed by later tests as well as by the last check, which shows that the same service fetches
  // again after a failure instead of keeping the error as its answer.
  Android::RegisterAdvertisingIdClasses([](Android::JavaClassDefinition definition) {
    Android::JavaClassRegistry::Register(std::move(definition));
  });
  EXPECT_EQ(Await(service.GetAdvertisingIdInfoAsync()).ConsentStatus, ConsentStatus::Granted);
}

TEST_F(AdvertisingIdServiceTest, AMalformedAnswerEndsTheFetchAsLimited) {
  // A Java side that answers without the flag.
  Android::JavaClassDefinition broken{std::string(AndroidAdvertisingIdService::JavaClass)};
  // Takes the listener from the first argument and answers in a posted task, so the reply comes on
  // the Java side's thread. The captured shared pointer keeps the listener alive until then.
  broken.staticMethods["fetchAdvertisingIdInfo"] = [](Android::JavaArgs args) -> Android::JavaValue {
    auto listener = Android::Arg<std::shared_ptr<Android::JavaObject>>(args, 0);
    Android::JavaThread::Post([listener] {
      const Android::JavaValue answer[] = {std::string("yes"), std::string("id")};
      listener->Invoke("AdvertisingIdInfoReceived", Android::JavaArgs(answer));
    });
    return {};
  };
  Android::JavaClassRegistry::Register(std::move(broken));
  const AdvertisingIdInfo info = Await(service.GetAdvertisingIdInfoAsync());
  // With no flag to read, the service takes the stricter reading, Denied, and adds an error
  // message. The await still ends, so a caller is not left hanging.
  EXPECT_EQ(info.ConsentStatus, ConsentStatus::Denied);
  EXPECT_FALSE(info.ErrorMessage.empty());
  Android::RegisterAdvertisingIdClasses([](Android::JavaClassDefinition definition) {
    Android::JavaClassRegistry::Register(std::move(definition));
  });
}

}  // namespace
