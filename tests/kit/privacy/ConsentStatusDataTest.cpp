// The status stores and the controller's store creation: keys, bad stored values, a store
// that cannot be made, and the data-service store in a program without a data service.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "PrivacyTestSupport.h"
#include "engine/store/PrefsStore.h"
#include "kit/core/Exceptions.h"
#include "kit/privacy/ConsentStatusController.h"
#include "kit/privacy/DataServiceConsentStatusData.h"
#include "kit/privacy/PrefsConsentStatusData.h"

namespace {

using namespace PrivacyTest;
using Tamrel::Privacy::ConsentStatusController;
using Tamrel::Privacy::PrefsConsentStatusData;

// Checks how consent statuses are kept, from the single stores up to the controller that creates
// one by class name. The prefs store is read and written next to direct PlayerPrefs calls, which
// shows the exact keys and numbers. The data-service store runs over an in-memory service whose
// readiness and save results the tests set by hand. The common rule is that a missing, damaged or
// unreachable status reads as Unknown, and reading never alters what is stored.
class ConsentStatusDataTest : public PrivacyFixture {};

// Takes each type from absent to Denied to Granted, so both the first write and an overwrite are
// covered.
TEST_F(ConsentStatusDataTest, PrefsStoreKeepsEachSingleTypeUnderItsKey) {
  const std::vector<std::pair<ConsentType, std::string>> keys = {
      {ConsentType::PrivacyPolicy, "consent_status_PrivacyPolicy"}, {ConsentType::Analytics, "consent_status_Analytics"},
      {ConsentType::Profiling, "consent_status_Profiling"}, {ConsentType::AdvertisingIdentifier, "consent_status_AdvertisingIdentifier"},
      {ConsentType::Over16YearsOld, "consent_status_Over16YearsOld"}};
  PrefsConsentStatusData store;
  for (const auto& [type, key] : keys) {
    EXPECT_EQ(store.GetConsentStatus(type), ConsentStatus::Unknown) << key;
    store.SetConsentStatus(type, ConsentStatus::Denied);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(key), 2) << key;
    EXPECT_EQ(store.GetConsentStatus(type), ConsentStatus::Denied) << key;
    store.SetConsentStatus(type, ConsentStatus::Granted);
    EXPECT_EQ(store.GetConsentStatus(type), ConsentStatus::Granted) << key;
  }
  EXPECT_TRUE(store.WaitForInitialization().IsCompleted());
  const auto saved = store.SaveConsentStatuses();
  // No frames run in this test, so the save must already be complete before its result is read.
  ASSERT_TRUE(saved.IsCompleted());
  EXPECT_TRUE(saved.Result());
}

// Neither an integer outside the known statuses nor a value of another kind is converted. The text
// "1" is refused although the number 1 would mean Granted, and so is the float 1.0. The bad value
// stays in place after the read.
TEST_F(ConsentStatusDataTest, BadStoredValuesReadAsUnknownAndStay) {
  const std::string key = "consent_status_Analytics";
  PrefsConsentStatusData store;
  for (const int bad : {3, -1, 1000}) {
    // Cleared for each value, so an error logged for an earlier one cannot satisfy the check.
    logs->Clear();
    Engine::PlayerPrefs::SetInt(key, bad);
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown) << bad;
    EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "is not a consent status")) << bad;
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(key), bad);
  }
  for (const std::string text : {"Granted", "1", ""}) {
    logs->Clear();
    Engine::PlayerPrefs::SetString(key, text);
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown) << text;
    EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "is not a number")) << text;
    EXPECT_EQ(Engine::PlayerPrefs::GetString(key), text);
  }
  Engine::PlayerPrefs::SetFloat(key, 1.0f);
  EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
}

// Without a data service the constructor throws instead of making a store that cannot save. FAIL
// reports and returns without throwing, so it never reaches the catch below.
TEST_F(ConsentStatusDataTest, DataServiceStoreNeedsADataService) {
  try {
    Tamrel::Privacy::DataServiceConsentStatusData store;
    FAIL() << "made without a data service";
  } catch (const Tamrel::InvalidOperationException& error) {
    EXPECT_STREQ(error.what(),
                 "DataServiceConsentStatusData requires Data module that is not installed. Either install Data module or change "
                 "'$consentStatusDataTypeName' in '$ConsentConfigNode'.");
  }
}

// A data service with containers in memory, for the one store that needs it.
class MemoryDataService final : public Tamrel::Data::IDataService, public Tamrel::Privacy::IConsentDataContainers {
 public:
  explicit MemoryDataService(std::string container) : container_(std::move(container)) {}
  bool IsInitialized() const override { return true; }
  void Initialize() override {}
  void Deinitialize() override {}
  std::string FullTypeName() const override { return "Test.MemoryDataService"; }

  // An empty key is the case the store has to refuse.
  std::string DefaultLocalContainerKey() const override { return container_; }
  bool IsContainerInitialized(const std::string& key) const override { return initialized.count(key) > 0; }
  // Containers share one map, keyed by container and name joined with a slash, such as
  // "local/consent_status_Profiling". An absent entry gives back the caller's default.
  ConsentStatus GetProperty(const std::string& key, const std::string& name, ConsentStatus defaultValue) override {
    const auto found = values.find(key + "/" + name);
    return found == values.end() ? defaultValue : found->second;
  }
  void SetProperty(const std::string& key, const std::string& name, ConsentStatus value) override { values[key + "/" + name] = value; }
  // Records the request even when it is set to fail, so tests can count attempts apart from
  // successes. The task is already complete when returned.
  Engine::Task<bool> SaveContainer(const std::string& key) override {
    saved.push_back(key);
    return Engine::Task<bool>::FromResult(saveSucceeds);
  }
  Engine::Event<std::string>& ContainerInitialized() override { return containerInitialized; }

  // Raising the event does not fill this set; a test inserts the key first and then raises, so
  // both agree.
  std::set<std::string> initialized;
  std::map<std::string, ConsentStatus> values;
  std::vector<std::string> saved;
  bool saveSucceeds = true;
  Engine::Event<std::string> containerInitialized;

 private:
  std::string container_;
};

// The wait ends only for the store's own container: an event for "other" leaves it pending, one
// for "local" completes it.
TEST_F(ConsentStatusDataTest, DataServiceStoreUsesTheDefaultContainer) {
  MemoryDataService data("local");
  Tamrel::Privacy::DataServiceConsentStatusData store(&data);
  const auto ready = store.WaitForInitialization();
  data.containerInitialized("other");
  EXPECT_FALSE(ready.IsCompleted());
  data.initialized.insert("local");
  data.containerInitialized("local");
  EXPECT_TRUE(ready.IsCompleted());
  // The store has dropped its subscription once the wait is over.
  EXPECT_EQ(data.containerInitialized.Count(), 0u);
  // A wait begun after the container is ready completes without another event.
  EXPECT_TRUE(store.WaitForInitialization().IsCompleted());

  EXPECT_EQ(store.GetConsentStatus(ConsentType::Profiling), ConsentStatus::Unknown);
  store.SetConsentStatus(ConsentType::Profiling, ConsentStatus::Denied);
  EXPECT_EQ(data.values.at("local/consent_status_Profiling"), ConsentStatus::Denied);
  EXPECT_EQ(store.GetConsentStatus(ConsentType::Profiling), ConsentStatus::Denied);
  // The service's save result is passed through unchanged, and both attempts reach the service.
  for (const bool succeeds : {true, false}) {
    data.saveSucceeds = succeeds;
    EXPECT_EQ(Await(store.SaveConsentStatuses()), succeeds);
  }
  EXPECT_EQ(data.saved, (std::vector<std::string>{"local", "local"}));
}

// With an empty container key the set writes nothing, the read gives Unknown and the save reports
// false, with an error in the log rather than an exception.
TEST_F(ConsentStatusDataTest, DataServiceStoreRefusesAnEmptyContainerKey) {
  MemoryDataService data("");
  Tamrel::Privacy::DataServiceConsentStatusData store(&data);
  store.SetConsentStatus(ConsentType::Analytics, ConsentStatus::Granted);
  EXPECT_TRUE(data.values.empty());
  EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
  EXPECT_FALSE(Await(store.SaveConsentStatuses()));
  EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "DataServiceConsentStatusData requires 'DefaultLocalContainerKey' to be set. "
                                                     "Setting/Getting status of consents will not work."));
}

// Creation fails in three ways: a known class whose constructor throws, an unregistered name and
// an empty one. Each time the controller holds a null store, ignores writes, reads Unknown and
// reports a failed save.
TEST_F(ConsentStatusDataTest, ControllerWithoutAStoreKeepsRunning) {
  for (const std::string name : {"Tamrel.Privacy.DataServiceConsentStatusData", "Tamrel.Privacy.NoSuchStore", ""}) {
    logs->Clear();
    ConsentStatusController controller(name, nullptr);
    EXPECT_EQ(controller.ConsentStatusData(), nullptr) << name;
    EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "ConsentStatusController could not create instance of '" + name +
                                                           "'. Consent statuses won't be saved. Check 'ConsentConfigNode'"))
        << name;
    controller.SetConsentStatus(ConsentType::Analytics, ConsentStatus::Granted);
    EXPECT_EQ(controller.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("consent_status_Analytics"));
    EXPECT_FALSE(Await(controller.SaveConsentStatuses()));
    // The wait must complete even with no store, or whoever awaits the controller at start would
    // hang.
    Await(controller.WaitForInitialization());
    // The constructor's own message is logged only for the first name; the other two never reach a
    // constructor.
    EXPECT_EQ(logs->Contains(Engine::LogType::Error, "requires Data module that is not installed"),
              name == "Tamrel.Privacy.DataServiceConsentStatusData");
  }
}

TEST_F(ConsentStatusDataTest, ControllerReadsTheConfiguredStore) {
  ConsentStatusController controller("Tamrel.Privacy.PrefsConsentStatusData", nullptr);
  // The cast shows that the configured name led to this very class, not merely to some store.
  ASSERT_NE(dynamic_cast<PrefsConsentStatusData*>(controller.ConsentStatusData()), nullptr);
  controller.SetConsentStatus(ConsentType::Profiling, ConsentStatus::Granted);
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("consent_status_Profiling"), 1);
  // Without the advertising identifier service its consent is never read from the store.
  controller.SetConsentStatus(ConsentType::AdvertisingIdentifier, ConsentStatus::Granted);
  EXPECT_EQ(controller.GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Unknown);
  EXPECT_TRUE(Await(controller.SaveConsentStatuses()));
}

}  // namespace
