// The consent service with recording views and the key-value store: the view table, asks in
// priority order, applying answers, the automatic ask at core start and answers kept across runs.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "PrivacyTestSupport.h"
#include "device/DeviceProfile.h"
#include "engine/store/PrefsStore.h"
#include "kit/privacy/ConsentService.h"

namespace {

using namespace PrivacyTest;
using Tamrel::Privacy::ConsentService;

// Drives a real ConsentService against scripted views, with answers going to PlayerPrefs through
// the prefs store. Each test writes a "consent" node, starts the service, then compares four
// traces: the states each view was shown, the events raised, the milestone lines written and the
// stored integers. Views answer only when frames run, so results are fetched through Await or
// RunUntil, which step the runtime. Most tests build the service directly through Start; the last
// fixture instead lets the core create it and restarts the runtime over the same folder. Type
// masks appear as plain numbers: 1 PrivacyPolicy, 2 Analytics, 4 Profiling; stored statuses are 1
// for Granted and 2 for Denied.
constexpr std::string_view kPrefsStore = "Tamrel.Privacy.PrefsConsentStatusData";

// One configuration entry as JSON.
std::string Entry(int type, std::string_view view, bool automatic = false) {
  // Doubled braces come out as single literal ones, and fmt prints a bool as true or false, which
  // is valid JSON. The view name is inserted without escaping, so it must not contain quotes or
  // backslashes.
  return fmt::format(R"({{"consentType": {}, "consentViewTypeName": "{}", "askForConsentAutomatically": {}}})", type, view, automatic);
}
// Joins the entries into one array and always names the prefs store, so every service built from
// this node saves to PlayerPrefs. An empty management name stays in the JSON as an empty string
// rather than a missing key.
std::string Node(const std::vector<std::string>& entries, std::string_view management = "") {
  std::string list;
  for (const auto& entry : entries) list += (list.empty() ? "" : ", ") + entry;
  return fmt::format(R"({{"consentTypeViewConfigurations": [{}], "consentManagementViewTypeName": "{}", "consentStatusDataTypeName": "{}"}})",
                     list, management, kPrefsStore);
}

// Holds one service and records its status events. Tests register their views before calling
// Start, because the node refers to them by class name.
class ConsentServiceTest : public PrivacyFixture {
 protected:
  // A service over the given "consent" node, started as the core would.
  ConsentService& Start(const std::string& node) {
    // The node must be in the core's configuration before Initialize.
    Consent(node);
    service = std::make_unique<ConsentService>();
    service->Initialize();
    // Subscribing after Initialize loses no answers of the automatic ask: a view replies from a
    // posted job, and no frame runs until the Await below.
    changes = service->ConsentStatusChanged() += [this](ConsentType type, ConsentStatus status) { events.emplace_back(type, status); };
    // Runs frames until the automatic ask is over, even when there is nothing to ask, so its
    // milestone lines and stored values are settled when a test continues.
    Await(service->AutomaticAsk());
    return *service;
  }
  void TearDown() override {
    // The service goes first because the base TearDown destroys the runtime; left to the member
    // destructor, it would outlive that runtime.
    service.reset();
    PrivacyFixture::TearDown();
  }

  std::unique_ptr<ConsentService> service;
  // Token returned by the subscription; the handler writes to events through the captured fixture.
  Engine::Event<ConsentType, ConsentStatus>::Handler changes;
  // Changes in the order they were raised, so comparisons check order as well as content.
  std::vector<std::pair<ConsentType, ConsentStatus>> events;
};

// One configuration and the view table expected from it.
struct TableCase {
  std::string name;
  std::vector<std::string> entries;
  std::vector<std::pair<std::string, int>> records;  // simple class name, mask, in asking order
  // The union of the masks that were accepted: masks 2, 24 and 17 give 27, since bit 16 occurs
  // twice.
  int supported;
  std::string error;  // expected in the log; empty for none
};

class ViewTableTest : public ConsentServiceTest, public ::testing::WithParamInterface<TableCase> {};

// Registers four views that support all types, so only the configuration decides the table.
// Records are compared as a sequence, which makes a wrong asking order fail even when the masks
// are right.
TEST_P(ViewTableTest, RecordsPerClassInPriorityOrder) {
  View("A");
  View("B");
  View("C");
  View("D");
  Start(Node(GetParam().entries));
  std::vector<std::pair<std::string, int>> records;
  for (const auto& info : service->ConsentViewsInfo()) records.emplace_back(info.SimpleName(), static_cast<int>(info.consentType));
  EXPECT_EQ(records, GetParam().records);
  EXPECT_EQ(static_cast<int>(service->SupportedConsentTypes()), GetParam().supported);
  // A case without error text makes no claim about the log.
  if (!GetParam().error.empty()) {
    EXPECT_TRUE(logs->Contains(Engine::LogType::Error, GetParam().error));
  }
}

// The expected order of single types is 1, 2, 4, 16, 8, whatever the order in the list. A merged
// mask takes the place of its earliest type: 17 holds type 1 and so precedes 2, while 24 comes
// after it. Mask 33 is 32 plus 1; the 32 names no type and is dropped, leaving 1.
INSTANTIATE_TEST_SUITE_P(
    Configurations, ViewTableTest,
    ::testing::Values(
        TableCase{"SameClassMerges", {Entry(1, "Test.A"), Entry(2, "Test.A")}, {{"A", 3}}, 3, ""},
        TableCase{"PriorityNotListOrder",
                  {Entry(8, "Test.A"), Entry(16, "Test.B"), Entry(4, "Test.C"), Entry(2, "Test.D")},
                  {{"D", 2}, {"C", 4}, {"B", 16}, {"A", 8}},
                  30,
                  ""},
        TableCase{"PrivacyPolicyMaskFirst", {Entry(2, "Test.A"), Entry(24, "Test.B"), Entry(17, "Test.C")}, {{"C", 17}, {"A", 2}, {"B", 24}}, 27, ""},
        TableCase{"UnknownClassIgnored",
                  {Entry(1, "Test.Missing"), Entry(2, "Test.A")},
                  {{"A", 2}},
                  2,
                  "ConsentService consent view type 'Test.Missing' not found. Check 'ConsentConfigNode'."},
        TableCase{"EmptyNameGivesNoRecord", {Entry(1, ""), Entry(2, "Test.A")}, {{"A", 2}}, 2, ""},
        TableCase{"UnknownBitsDropped", {Entry(33, "Test.A")}, {{"A", 1}}, 1, "has bits that name no consent type"}),
    [](const auto& info) { return info.param.name; });

// One asked mask with what each view should see and what the caller should get back.
struct AskCase {
  std::string name;
  int mask;
  // The outer list has one element per showing of the view, the inner one the states passed to it;
  // an empty outer list means it was never shown.
  std::vector<std::vector<ConsentState>> shownToPrivacy;  // the view for types 1 and 2
  std::vector<std::vector<ConsentState>> shownToProfiling;  // the view for type 4
  std::string error;  // empty: success
  std::vector<ConsentState> result;
};

class AskTest : public ConsentServiceTest, public ::testing::WithParamInterface<AskCase> {};

// Sends one mask through three views and checks both sides: what the views received and what the
// result and the store hold afterwards.
TEST_P(AskTest, ShowsCoveringViewsInOrder) {
  const auto privacy = View("Privacy", ConsentType::PrivacyPolicy | ConsentType::Analytics);
  privacy->answers = {{ConsentType::PrivacyPolicy, ConsentStatus::Granted}, {ConsentType::Analytics, ConsentStatus::Denied}};
  const auto profiling = View("Profiling", ConsentType::Profiling);
  profiling->answers = {{ConsentType::Profiling, ConsentStatus::Granted}};
  // The narrow view is configured for a type it cannot ask for.
  View("Narrow", ConsentType::None);
  // Types 1 and 2 name the same class and merge into one record. Profiling is listed first but is
  // still asked after Privacy, because type priority decides.
  Start(Node({Entry(4, "Test.Profiling"), Entry(1, "Test.Privacy"), Entry(2, "Test.Privacy"), Entry(16, "Test.Narrow")}));
  const auto result = Await(service->AskForConsentAsync(static_cast<ConsentType>(GetParam().mask)));
  EXPECT_EQ(privacy->shown, GetParam().shownToPrivacy);
  EXPECT_EQ(profiling->shown, GetParam().shownToProfiling);
  EXPECT_EQ(result.Error(), GetParam().error);
  EXPECT_EQ(result.ConsentsStates(), GetParam().result);
  // The default of -1 tells an absent key from a stored status.
  const auto stored = Engine::PlayerPrefs::GetInt("consent_status_Analytics", -1);
  // Analytics is stored as 2 (Denied) only if the ask succeeded and its mask includes type 2. Mask
  // 19 includes it, but the ask fails at the Narrow view, so the answer already given by Privacy
  // is not stored.
  EXPECT_EQ(stored, GetParam().error.empty() && Overlaps(static_cast<ConsentType>(GetParam().mask), ConsentType::Analytics) ? 2 : -1);
}

// What the Privacy view is given while nothing is stored yet; the core start tests compare against
// it too.
const std::vector<ConsentState> kUnknown12 = {{ConsentType::PrivacyPolicy, ConsentStatus::Unknown}, {ConsentType::Analytics, ConsentStatus::Unknown}};
const std::vector<ConsentState> kAnswered12 = {{ConsentType::PrivacyPolicy, ConsentStatus::Granted}, {ConsentType::Analytics, ConsentStatus::Denied}};

// Mask 2 alone still shows and returns both types of the Privacy record. Mask 19 is 1, 2 and 16:
// Privacy is shown first, then the view for 16 turns out not to support it and the whole result
// becomes an error with no states. Mask 0 succeeds with an empty result.
INSTANTIATE_TEST_SUITE_P(
    Masks, AskTest,
    ::testing::Values(
        AskCase{"OneViewForTwoTypes", 3, {kUnknown12}, {}, "", kAnswered12},
        AskCase{"OneTypeShowsTheWholeRecord", 2, {kUnknown12}, {}, "", kAnswered12},
        AskCase{"PriorityAcrossViews",
                7,
                {kUnknown12},
                {{{ConsentType::Profiling, ConsentStatus::Unknown}}},
                "",
                {kAnswered12[0], kAnswered12[1], {ConsentType::Profiling, ConsentStatus::Granted}}},
        AskCase{"NothingAskedForZero", 0, {}, {}, "", {}},
        AskCase{"UnsupportedType", 8, {}, {}, "Unable to ask for consent. Unsupported consent type.", {}},
        AskCase{"ViewLackingItsType", 19, {kUnknown12}, {}, "Configuration error. Invalid consent type for view.", {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConsentServiceTest, UnsupportedAskLogsTheMissingBits) {
  View("Privacy");
  Start(Node({Entry(1, "Test.Privacy")}));
  // Written also empties the buffer, so the check at the end sees only the lines of the explicit
  // ask.
  EXPECT_EQ(Written(), std::vector<std::string>{"nothing to ask"});
  EXPECT_FALSE(Await(service->AskForConsentAsync(ConsentType::Analytics | ConsentType::Profiling)).IsSuccess());
  EXPECT_TRUE(logs->Contains(Engine::LogType::Error,
                             "ConsentService AskForConsentAsync unable to ask for consent of type 'Analytics, Profiling'. Supported consent "
                             "types are 'PrivacyPolicy'. Configure consent views for missing types in 'ConsentConfigNode'."));
  // This is the only line written: the request is refused before any view is asked.
  EXPECT_EQ(Written(), std::vector<std::string>{"failed: Unable to ask for consent. Unsupported consent type."});
}

// Answers from several views are applied together or not at all. Privacy is asked first and
// grants, then Profiling fails, and the grant leaves no status, key or event behind.
TEST_F(ConsentServiceTest, AViewErrorDropsEarlierAnswers) {
  const auto privacy = View("Privacy", ConsentType::PrivacyPolicy);
  privacy->answers = {{ConsentType::PrivacyPolicy, ConsentStatus::Granted}};
  View("Profiling", ConsentType::Profiling)->error = "closed by the player";
  Start(Node({Entry(1, "Test.Privacy"), Entry(4, "Test.Profiling")}));
  const auto result = Await(service->AskForConsentAsync(ConsentType::PrivacyPolicy | ConsentType::Profiling));
  EXPECT_EQ(result.Error(), "closed by the player");
  EXPECT_TRUE(result.ConsentsStates().empty());
  // Shows that the first view really was asked, so there was an answer to drop.
  EXPECT_EQ(privacy->shown.size(), 1u);
  EXPECT_EQ(service->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Unknown);
  EXPECT_FALSE(Engine::PlayerPrefs::HasKey("consent_status_PrivacyPolicy"));
  EXPECT_TRUE(events.empty());
}

// Reading needs exactly one type, so a pair, None and All are each refused with a warning and
// Unknown. Writing accepts a mask and stores each type in it under its own key.
TEST_F(ConsentServiceTest, MasksAreRefusedByGetAndSpreadBySet) {
  View("Privacy");
  Start(Node({Entry(3, "Test.Privacy")}));
  for (const ConsentType mask : {ConsentType::PrivacyPolicy | ConsentType::Analytics, ConsentType::None, ConsentType::All}) {
    // Cleared on each turn so that the warning must come from the current mask.
    logs->Clear();
    EXPECT_EQ(service->GetConsentStatus(mask), ConsentStatus::Unknown);
    EXPECT_TRUE(logs->Contains(Engine::LogType::Warning,
                               "ConsentService GetConsentStatus invalid 'consentType'. GetConsentStatus method does not support "
                               "'consentType' parameter in form of bitmask."));
  }
  service->SetConsentStatus(ConsentType::PrivacyPolicy | ConsentType::Analytics, ConsentStatus::Granted);
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("consent_status_PrivacyPolicy"), 1);
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("consent_status_Analytics"), 1);
  EXPECT_FALSE(Engine::PlayerPrefs::HasKey("consent_status_Profiling"));
  EXPECT_EQ(service->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Granted);
  // A direct set stores the value but raises no event; the tests that do see events get them from
  // answered views or from a device change.
  EXPECT_TRUE(events.empty());
}

// PrivacyPolicy is already Granted when the view answers Granted and Denied, so only Analytics
// differs: one event and one stored entry, although both types were answered.
TEST_F(ConsentServiceTest, OnlyChangedStatusesRaiseAndStore) {
  const auto privacy = View("Privacy");
  privacy->answers = {{ConsentType::PrivacyPolicy, ConsentStatus::Granted}, {ConsentType::Analytics, ConsentStatus::Denied}};
  Start(Node({Entry(3, "Test.Privacy")}));
  service->SetConsentStatus(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
  // Discards the lines written so far, leaving only those of the ask below.
  Written();
  EXPECT_TRUE(Await(service->AskForConsentAsync(ConsentType::PrivacyPolicy | ConsentType::Analytics)).IsSuccess());
  EXPECT_EQ(events, (std::vector<std::pair<ConsentType, ConsentStatus>>{{ConsentType::Analytics, ConsentStatus::Denied}}));
  EXPECT_EQ(Written(), (std::vector<std::string>{"asked for PrivacyPolicy, Analytics using Privacy",
                                                 "answered: PrivacyPolicy Granted, Analytics Denied", "stored: Analytics Denied"}));
  // The same answers again: nothing changes, nothing is stored.
  events.clear();
  // Asking for one type shows the whole record again, so Analytics is answered a second time as
  // well, with the status it already has.
  EXPECT_TRUE(Await(service->AskForConsentAsync(ConsentType::PrivacyPolicy)).IsSuccess());
  EXPECT_TRUE(events.empty());
  const auto lines = Written();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("stored:"); }), 0);
}

// The management view gets all five types, though only types 1 and 2 have a configured view. Its
// script answers Profiling alone and hands the other four back unchanged, hence a single event.
TEST_F(ConsentServiceTest, ManagementShowsEveryTypeWithoutWaiting) {
  const auto manage = View("Manage");
  manage->answers = {{ConsentType::Profiling, ConsentStatus::Denied}};
  View("Privacy");
  Start(Node({Entry(3, "Test.Privacy")}, "Test.Manage"));
  // The management view does not appear in the table of consent views; the one record is Privacy.
  EXPECT_TRUE(service->ConsentViewsInfo().size() == 1);
  const auto result = Await(service->OpenConsentManagementAsync());
  ASSERT_TRUE(result.IsSuccess());
  // Asserted rather than expected, because the next line indexes the first showing.
  ASSERT_EQ(manage->shown.size(), 1u);
  EXPECT_EQ(manage->shown[0].size(), 5u);
  EXPECT_EQ(result.ConsentsStates().size(), 5u);
  EXPECT_EQ(events, (std::vector<std::pair<ConsentType, ConsentStatus>>{{ConsentType::Profiling, ConsentStatus::Denied}}));
}

// An empty name and a name with no registered class give the caller the same error.
TEST_F(ConsentServiceTest, ManagementWithoutAViewFails) {
  View("Privacy");
  for (const std::string management : {"", "Test.Missing"}) {
    // Each turn replaces the node and the service, so the second name is tested on a fresh
    // instance.
    Start(Node({Entry(3, "Test.Privacy")}, management));
    EXPECT_EQ(Await(service->OpenConsentManagementAsync()).Error(), "Configuration consent view is not configured.");
  }
}

// Covers two bad inputs at once: a type name that cannot be read, which leaves the entry without
// any type so the automatic ask shows nothing, and stored text where a number belongs, which reads
// as Unknown without being overwritten.
TEST_F(ConsentServiceTest, UnreadableConsentTypeAsksNothingAndKeepsStoredValues) {
  const auto privacy = View("Privacy");
  Engine::PlayerPrefs::SetString("consent_status_PrivacyPolicy", "yes please");
  // Written out by hand because Entry takes only a numeric type.
  Start(fmt::format(R"({{"consentTypeViewConfigurations": [{{"consentType": "NoSuchType", "consentViewTypeName": "Test.Privacy",
                        "askForConsentAutomatically": true}}], "consentStatusDataTypeName": "{}"}})",
                    kPrefsStore));
  EXPECT_TRUE(logs->Contains(Engine::LogType::Warning, "Value of field `consentType`"));
  EXPECT_EQ(service->SupportedConsentTypes(), ConsentType::None);
  EXPECT_TRUE(privacy->shown.empty());
  EXPECT_EQ(service->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Unknown);
  EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "is not a number"));
  EXPECT_EQ(Engine::PlayerPrefs::GetString("consent_status_PrivacyPolicy"), "yes please");
  EXPECT_FALSE(Await(service->AskForConsentAsync(ConsentType::PrivacyPolicy)).IsSuccess());
}

// With the node removed, Initialize logs an error instead of throwing, and later calls still
// answer: reads give Unknown and asks fail.
TEST_F(ConsentServiceTest, MissingNodeLeavesTheServiceUnconfigured) {
  Consent("");
  service = std::make_unique<ConsentService>();
  service->Initialize();
  EXPECT_TRUE(logs->Contains(Engine::LogType::Error, "'ConsentConfigNode' is not set up. This is required for ConsentService to work."));
  EXPECT_EQ(service->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Unknown);
  EXPECT_FALSE(Await(service->AskForConsentAsync(ConsentType::PrivacyPolicy)).IsSuccess());
}

TEST_F(ConsentServiceTest, DeinitializeForgetsViewsAndKeepsAnswers) {
  View("Privacy")->answers = {{ConsentType::PrivacyPolicy, ConsentStatus::Granted}};
  // The entry is automatic, so the view has answered and the grant is stored by the time Start
  // returns.
  Start(Node({Entry(1, "Test.Privacy", true)}));
  EXPECT_EQ(service->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Granted);
  // Clears the view table and the supported types but leaves the store alone, so a later run can
  // still read the answer.
  service->Deinitialize();
  EXPECT_TRUE(service->ConsentViewsInfo().empty());
  EXPECT_EQ(service->SupportedConsentTypes(), ConsentType::None);
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("consent_status_PrivacyPolicy"), 1);
}

// The whole program's way: the core starts both services, the automatic ask is answered by a
// view and reaches the store; a second run asks nothing; an emptied store asks again.
class ConsentAtCoreStartTest : public PrivacyFixture {
 protected:
  void SetUp() override {
    PrivacyFixture::SetUp();
    // Copied by value, because the tests replace the current device profile.
    saved = *Android::DeviceProfile::Current();
  }
  void TearDown() override {
    PrivacyFixture::TearDown();
    // Restored last, so a profile set here does not reach later tests.
    Android::DeviceProfile::SetCurrent(saved);
  }
  // Starts the core, waits for the automatic ask and returns the service, which the core owns. A
  // restart shuts the core down, so the reference must be fetched again afterwards. Only mask 3 is
  // asked automatically; Profiling is configured but waits for an explicit ask.
  Tamrel::Privacy::IConsentService& StartCore() {
    Consent(Node({Entry(3, "Test.Privacy", true), Entry(4, "Test.Profiling")}));
    // Empty until the callback fires, which tells "not finished" from "finished with failure".
    std::optional<bool> started;
    Core::Initialize([&started](bool success) { started = success; });
    const auto done = [&started] { return started.has_value(); };
    EXPECT_TRUE(RunUntil(done));
    EXPECT_TRUE(started.value_or(false));
    auto* consent = Core::GetService<Tamrel::Privacy::IConsentService>();
    EXPECT_NE(consent, nullptr);
    // The core's start callback does not mean the ask is over, so that is awaited separately.
    // AutomaticAsk is reached through the concrete class; the cast throws if another class was
    // registered.
    const auto asked = [consent] { return dynamic_cast<ConsentService&>(*consent).AutomaticAsk().IsCompleted(); };
    EXPECT_TRUE(RunUntil(asked));
    return *consent;
  }

  Android::DeviceProfile saved;
};

// Three runs over one folder: the first asks and stores, the second finds the answers and asks
// nothing, and the third asks again because the store was emptied.
TEST_F(ConsentAtCoreStartTest, AnswersAskedOnceAndKeptAcrossRuns) {
  Android::DeviceProfile device;
  device.advertisingId.limitAdTracking = true;
  Android::DeviceProfile::SetCurrent(device);
  const auto privacy = View("Privacy");
  privacy->answers = {{ConsentType::PrivacyPolicy, ConsentStatus::Granted}, {ConsentType::Analytics, ConsentStatus::Denied}};
  View("Profiling");

  auto* consent = &StartCore();
  EXPECT_EQ(privacy->shown, std::vector<std::vector<ConsentState>>{kUnknown12});
  const auto lines = Written();
  const std::vector<std::string> flow{"asked for PrivacyPolicy, Analytics using Privacy", "answered: PrivacyPolicy Granted, Analytics Denied",
                                      "stored: PrivacyPolicy Granted, Analytics Denied"};
  // The three lines must be adjacent and in this order, but other consent lines may stand before
  // or after them.
  EXPECT_TRUE(std::search(lines.begin(), lines.end(), flow.begin(), flow.end()) != lines.end()) << ::testing::PrintToString(lines);
  // No configured view covers this type; its status comes from the limitAdTracking flag set above.
  EXPECT_EQ(consent->GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Denied);

  // Clears what the views were shown but keeps their answers and the folder, so an empty list
  // below means that this run showed nothing.
  Restart();
  consent = &StartCore();
  EXPECT_TRUE(privacy->shown.empty());
  EXPECT_EQ(consent->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Granted);
  EXPECT_EQ(consent->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Denied);
  // Profiling is not automatic and was never asked, so it has no answer in either run.
  EXPECT_EQ(consent->GetConsentStatus(ConsentType::Profiling), ConsentStatus::Unknown);
  const auto second = Written();
  EXPECT_TRUE(std::find(second.begin(), second.end(), "nothing to ask") != second.end()) << ::testing::PrintToString(second);

  // Done before the restart, so the next start already finds an empty store.
  Engine::PlayerPrefs::DeleteAll();
  Restart();
  StartCore();
  EXPECT_EQ(privacy->shown.size(), 1u);
}

// Changes the device setting while the core is running and expects the consent to follow it from
// Granted to Denied, with one event and no further view.
TEST_F(ConsentAtCoreStartTest, AdvertisingIdentifierFollowsTheDeviceWithoutAnAsk) {
  View("Privacy");
  View("Profiling");
  auto& consent = StartCore();
  EXPECT_EQ(consent.GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Granted);
  std::vector<std::pair<ConsentType, ConsentStatus>> events;
  const auto token = consent.ConsentStatusChanged() += [&events](ConsentType type, ConsentStatus status) { events.emplace_back(type, status); };

  Android::DeviceProfile device = *Android::DeviceProfile::Current();
  device.advertisingId.limitAdTracking = true;
  Android::DeviceProfile::SetCurrent(device);
  // Fetches the identifier again after the profile change; the event is awaited separately because
  // it may arrive in a later frame.
  Await(Core::GetService<Tamrel::AdvertisingId::IAdvertisingIdService>()->GetAdvertisingIdInfoAsync());
  const auto raised = [&events] { return !events.empty(); };
  EXPECT_TRUE(RunUntil(raised));
  EXPECT_EQ(events, (std::vector<std::pair<ConsentType, ConsentStatus>>{{ConsentType::AdvertisingIdentifier, ConsentStatus::Denied}}));
  EXPECT_EQ(consent.GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Denied);
  EXPECT_TRUE(scripts_["Test.Privacy"]->shown.size() == 1);  // only the automatic ask
  // The handler refers to a local list, while the service lives on until TearDown shuts the core
  // down, so it must be removed here.
  consent.ConsentStatusChanged() -= token;
}

}  // namespace
