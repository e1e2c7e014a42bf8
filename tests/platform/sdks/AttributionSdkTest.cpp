// The attribution SDK stand-in: the device id kept across runs, conversion data of each kind
// after the device profile's delay in real time (or never), the call log lines, and the
// developer key that stays out of every log.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "EngineTestSupport.h"
#include "device/DeviceProfile.h"
#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "sdks/AttributionSdk.h"
#include "sdks/SdkCallLog.h"

namespace {

using Engine::AttributionSdk;
using Callback = AttributionSdk::Callback;

// Runs the attribution SDK against a device profile chosen by each test and moves real time
// forward by hand, so delayed answers need no waiting. UseAttribution sets the profile before the
// SDK starts, Recorder stores the callbacks in received, and frames give queued callbacks their
// turn. The device id tests open several SDK objects on one data folder to play successive runs of
// an installation. The last test compares the whole sequence of logged calls and searches the log
// file and messages for this key.
constexpr std::string_view kDevKey = "dK3y-s3cret-9a7c";

// The text is JSON for conversion data and a link for the store callback. The thread flag is taken
// at the moment of the callback, since it could not be found out afterwards.
struct Received {
  Callback callback;
  std::string text;
  bool onMainThread;
};

// Keeps the engine's log messages for searching. The lock is needed because a test also calls the
// SDK from a second thread, and Messages returns a copy so that the caller reads without holding
// it.
class CapturedLog final : public Engine::LogSink {
 public:
  void Write(const Engine::LogEntry& entry) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(entry.message);
  }
  std::vector<std::string> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

class AttributionSdkTest : public EngineTest::EngineFixture {
 protected:
  // The current profile is static state outside the fixture, so without this reset one test's
  // attribution would carry over into the next.
  void TearDown() override { Android::DeviceProfile::SetCurrent(Android::DeviceProfile{}); }

  static void UseAttribution(Android::DeviceProfile::Attribution attribution) {
    Android::DeviceProfile profile;
    profile.attribution = std::move(attribution);
    Android::DeviceProfile::SetCurrent(std::move(profile));
  }

  // The receiver captures the fixture and appends to received without a lock, so it relies on
  // callbacks coming on the main thread and on the fixture outliving them.
  AttributionSdk::Receiver Recorder() {
    return [this](Callback callback, const std::string& text) {
      received.push_back({callback, text, Engine::MainThreadQueue::OnMainThread()});
    };
  }

  std::filesystem::path DataFolder() const { return folder.path() / "persistent"; }

  std::vector<Received> received;
};

TEST_F(AttributionSdkTest, ANonOrganicInstallIsReportedAfterTheProfileDelay) {
  UseAttribution({Android::InstallKind::NonOrganic, "examplenet_int", "spring_launch", 2.5});
  std::vector<std::string> milestones;
  // The lambda refers to the local list, so it has to be unlistened before the test returns.
  const int listening = Engine::Milestones::Listen([&milestones](const Engine::Milestone& m) {
    if (m.subsystem == "attribution") milestones.push_back(m.text);
  });
  const auto sdk = AttributionSdk::Current();
  sdk->Initialize(kDevKey, "com.vantorq.copter", Recorder());
  sdk->Start();
  EXPECT_TRUE(sdk->IsStarted());
  Frame();
  // The profile's delay is 2.5 s: 2.4 stays short of it, and the 0.2 added below makes 2.6.
  runtime.AdvanceRealtime(2.4);
  Frame();
  EXPECT_TRUE(received.empty());
  runtime.AdvanceRealtime(0.2);
  Frame();
  Frame();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].callback, Callback::ConversionDataSuccess);
  EXPECT_TRUE(received[0].onMainThread);
  const auto data = nlohmann::json::parse(received[0].text);
  EXPECT_EQ(data.at("af_status"), "Non-organic");
  EXPECT_EQ(data.at("media_source"), "examplenet_int");
  EXPECT_EQ(data.at("campaign"), "spring_launch");
  EXPECT_EQ(data.at("is_first_launch"), true);
  EXPECT_EQ(AttributionSdk::CallbackName(received[0].callback), "onConversionDataSuccess");
  Engine::Milestones::Unlisten(listening);
  const std::vector<std::string> expected{"started; conversion data in 2.5 s", "conversion data: non-organic from examplenet_int"};
  EXPECT_EQ(milestones, expected);
}

TEST_F(AttributionSdkTest, EachKindOfConversionData) {
  struct Case {
    const char* name;
    Android::DeviceProfile::Attribution attribution;
    std::optional<std::string> status;  // empty: nothing arrives
  };
  const Case cases[] = {
      {"organic", {Android::InstallKind::Organic, "", "", 0.0}, "Organic"},
      {"non-organic", {Android::InstallKind::NonOrganic, "examplenet_int", "", 1.0}, "Non-organic"},
      {"never", {Android::InstallKind::NonOrganic, "examplenet_int", "c", std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    received.clear();
    UseAttribution(c.attribution);
    // An object of its own for each case, because a second Start on one object is ignored as
    // already started.
    AttributionSdk sdk(DataFolder());
    sdk.Initialize(kDevKey, "com.vantorq.copter", Recorder());
    sdk.Start();
    EXPECT_TRUE(received.empty()) << "never inside Start";
    // Three steps of 600 s go far beyond the delays of 0 and 1 s, so silence in the "never" case
    // is not just a late answer.
    for (int i = 0; i < 3; ++i) {
      runtime.AdvanceRealtime(600.0);
      Frame();
    }
    if (!c.status) {
      EXPECT_TRUE(received.empty());
      continue;
    }
    ASSERT_EQ(received.size(), 1u);
    const auto data = nlohmann::json::parse(received[0].text);
    EXPECT_EQ(data.at("af_status"), *c.status);
    // An organic install has no source to name, so the member must be absent and not merely empty.
    EXPECT_EQ(data.contains("media_source"), c.attribution.install == Android::InstallKind::NonOrganic);
    if (data.contains("campaign")) {
      EXPECT_TRUE(data.at("campaign").is_null()) << "no campaign in the profile";
    }
  }
}

TEST_F(AttributionSdkTest, NothingArrivesAfterTheSdkIsGoneOrBeforeItIsInitialized) {
  UseAttribution({Android::InstallKind::Organic, "", "", 1.0});
  {
    // This object is destroyed with its answer still 1 s away. The recorder outlives it, so a
    // callback that escaped would show up in received after the 5 s below.
    AttributionSdk sdk(DataFolder());
    sdk.Initialize(kDevKey, "com.vantorq.copter", Recorder());
    sdk.Start();
  }
  AttributionSdk uninitialized(DataFolder());
  uninitialized.Start();
  EXPECT_FALSE(uninitialized.IsStarted());
  runtime.AdvanceRealtime(5.0);
  Frames(3);
  EXPECT_TRUE(received.empty());
  // The destroyed object logged a start too; back() picks the later one, from the object that was
  // not initialized.
  EXPECT_EQ(Engine::SdkCallLog::Current()->Calls("attribution", "start").back().args.at("ignored"),
            "started before it was initialized");
}

TEST_F(AttributionSdkTest, DeviceIdIsMadeOnceAndReusedAcrossRuns) {
  std::string first;
  {
    AttributionSdk sdk(DataFolder());
    first = sdk.DeviceId();
    EXPECT_EQ(sdk.DeviceId(), first);
  }
  // The length must hold before first[14] is read. The form is 8-4-4-4-12 with four dashes, 36 in
  // all, and the version digit follows 8 + 1 + 4 + 1 = 14 characters.
  ASSERT_EQ(first.size(), 36u);
  EXPECT_EQ(first[14], '4') << "a version-4 identifier";
  AttributionSdk nextRun(DataFolder());
  EXPECT_EQ(nextRun.DeviceId(), first);
  // A second run is not a first launch.
  UseAttribution({Android::InstallKind::Organic, "", "", 0.0});
  nextRun.Initialize(kDevKey, "com.vantorq.copter", Recorder());
  // Only DeviceId was called on the earlier object, so a stored id is enough for this start not to
  // count as a first launch.
  nextRun.Start();
  Frames(2);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(received[0].text).at("is_first_launch"), false);
  // Another installation has another id.
  EngineTest::TempFolder other;
  EXPECT_NE(AttributionSdk(other.path()).DeviceId(), first);
}

TEST_F(AttributionSdkTest, DamagedDeviceIdFileIsReplaced) {
  // The contents run from an empty file through near misses, such as 35 characters instead of 36,
  // to one far too long.
  const std::string damaged[] = {
      "",
      "not an id",
      "5F1C2A9E-3B47-4D8A-9C61-0E2F7B8D4A13",   // not ours: we write lower case
      "5f1c2a9e-3b47-4d8a-9c61-0e2f7b8d4a1",    // cut short
      "5f1c2a9e-3b47-4d8a-9c61-0e2f7b8d4a13\n\n",
      std::string(5000, 'a'),
  };
  const auto file = DataFolder() / AttributionSdk::DeviceIdFileName;
  for (const auto& content : damaged) {
    SCOPED_TRACE(content.substr(0, 40));
    std::filesystem::create_directories(DataFolder());
    // Binary mode keeps the line ends exactly as listed, and truncation removes the id stored by
    // the previous case.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    const std::string id = AttributionSdk(DataFolder()).DeviceId();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_NE(id + "\n", content);
    EXPECT_EQ(AttributionSdk(DataFolder()).DeviceId(), id) << "the replacement is stored";
  }
  // A folder in the file's place: the id lasts for the run only.
  std::filesystem::remove(file);
  std::filesystem::create_directories(file);
  AttributionSdk sdk(DataFolder());
  const std::string id = sdk.DeviceId();
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(sdk.DeviceId(), id);
  EXPECT_TRUE(std::filesystem::is_directory(file));
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp")) << "no leftover beside it";
}

TEST_F(AttributionSdkTest, DeviceIdIsTheSameOnEveryThread) {
  AttributionSdk sdk(DataFolder());
  // Sized in advance so that the references held by the threads stay valid; each thread writes its
  // own element and needs no lock.
  std::vector<std::string> ids(4);
  std::vector<std::thread> threads;
  // No id has been asked for yet, so the threads compete to create it.
  for (auto& id : ids) threads.emplace_back([&sdk, &id] { id = sdk.DeviceId(); });
  for (auto& thread : threads) thread.join();
  for (const auto& id : ids) EXPECT_EQ(id, ids[0]);
  EXPECT_EQ(sdk.DeviceId(), ids[0]);
}

TEST_F(AttributionSdkTest, CallLogLinesAndTheKeyThatIsNeverLogged) {
  const auto captured = std::make_shared<CapturedLog>();
  Engine::Debug::AddSink(captured);
  UseAttribution({Android::InstallKind::Organic, "", "", 0.0});
  const auto sdk = AttributionSdk::Current();
  sdk->Initialize(kDevKey, "com.vantorq.copter", Recorder());
  sdk->SetCustomerUserId("player-17");
  sdk->Start();
  sdk->Start();  // again: ignored
  sdk->SetAdditionalData({{"zelsdk", "1.50.2 IS"}, {"cp", "2.0.5.0,2.0.5.0"}});
  sdk->UpdateUninstallToken("push-token");
  sdk->SendEvent("ad_revenue_over_0_3");
  sdk->LogAdRevenue("UnityAds", "ironSource", 0.5, "USD", {});  // before the module: refused
  sdk->StartAdRevenue();
  // Revenue may be logged off the main thread. Joining before the next call keeps the order of the
  // log lines fixed.
  std::thread impressions([&sdk] { sdk->LogAdRevenue("AdMob", "ironSource", 0.0125, "USD", {{"ad_format", "REWARDED_VIDEO"}}); });
  impressions.join();
  sdk->AttributeAndOpenStore("com.vantorq.stackrush", "cross promo", {{"af_sub1", "a&b"}}, Recorder());
  Frames(2);

  std::vector<std::string> lines;
  for (const auto& call : Engine::SdkCallLog::Current()->Calls("attribution"))
    lines.push_back(call.call + " " + call.args.dump());
  // The id differs between installations, so the expected start line is built around the actual
  // one.
  const std::string id = sdk->DeviceId();
  const std::vector<std::string> expected{
      R"(initialize {"appId":"com.vantorq.copter","devKeySet":true})",
      R"(setCustomerUserId {"id":"player-17"})",
      R"(start {"deviceId":")" + id + R"("})",
      R"(start {"ignored":"already started"})",
      R"(setAdditionalData {"data":{"zelsdk":"1.50.2 IS","cp":"2.0.5.0,2.0.5.0"}})",
      R"(updateUninstallToken {"token":"push-token"})",
      R"(sendEvent {"name":"ad_revenue_over_0_3","values":{}})",
      R"(logAdRevenue {"monetizationNetwork":"UnityAds","mediationNetwork":"ironSource","revenue":0.5,"currency":"USD","parameters":{},"accepted":false})",
      R"(startAdRevenue {})",
      R"(logAdRevenue {"monetizationNetwork":"AdMob","mediationNetwork":"ironSource","revenue":0.0125,"currency":"USD","parameters":{"ad_format":"REWARDED_VIDEO"},"accepted":true})",
      R"(attributeAndOpenStore {"appId":"com.vantorq.stackrush","campaign":"cross promo","parameters":{"af_sub1":"a&b"}})",
      R"(conversionData {"data":{"af_status":"Organic","af_message":"organic install","is_first_launch":true}})",
  };
  // The comparison covers order as well as content: logAdRevenue appears once as refused and once,
  // after startAdRevenue, as accepted.
  EXPECT_EQ(lines, expected);

  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].callback, Callback::OpenStoreLinkGenerated);
  // The space becomes %20 and the ampersand inside the value %26; left as it is, it would begin a
  // new parameter.
  EXPECT_EQ(received[0].text, "https://app.attribution.test/com.vantorq.stackrush?c=cross%20promo&af_sub1=a%26b");
  // Start was called before the store link was asked for, yet the conversion data is delivered
  // second, even with a delay of 0.
  EXPECT_EQ(received[1].callback, Callback::ConversionDataSuccess);

  Engine::Debug::RemoveSink(captured);
  std::ifstream file(Engine::SdkCallLog::Current()->file(), std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Finding an ordinary call first proves that the file was written and read; otherwise the search
  // for the key would pass on an empty string.
  EXPECT_NE(written.find("setCustomerUserId"), std::string::npos);
  EXPECT_EQ(written.find(kDevKey), std::string::npos);
  for (const auto& message : captured->Messages()) EXPECT_EQ(message.find(kDevKey), std::string::npos) << message;
  EXPECT_FALSE(captured->Messages().empty()) << "the refused revenue and the second start are warned about";
}

}  // namespace
