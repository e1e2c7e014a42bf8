// The desktop consent screen when nobody sits at the window: the device profile's answer, given
// after its delay of real time, as response JSON on the Java-side thread.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <vector>

#include "EngineTestSupport.h"
#include "PrivacyTestSupport.h"
#include "android/AndroidJava.h"
#include "android/privacy/ConsentForm.h"

namespace {

using Android::ConsentChoice;
using Android::ConsentKind;
using Android::ConsentScreenAnswer;
using Android::DeviceProfile;
using Json = nlohmann::json;

// Analytics, the required privacy entry, a hidden advertising-identifier entry that is granted,
// and a link-only entry.
constexpr const char* kRequest = R"({"body":"<body><h2>Hi</h2><p>Text</p></body>","confirmButtonTitle":"Play",
  "consents":[
    {"type":2,"required":false,"prompt":"Analytics","consentUrls":[{"label":null,"url":"https://p.example/pp"}],"hidden":false,"granted":false},
    {"type":17,"required":true,"prompt":"Over 16","consentUrls":[{"label":"Terms","url":"https://p.example/tos"}],"hidden":false,"granted":false},
    {"type":8,"required":false,"prompt":null,"consentUrls":[],"hidden":true,"granted":true},
    {"type":0,"required":false,"prompt":"Remove my data","consentUrls":[{"label":null,"url":"https://p.example/pp"}],"hidden":false,"granted":false}],
  "pauseEngine":true})";

// Element i of the result belongs to request entry i, because the flags are read in the order of
// the response array. The at() lookups throw on a missing member, so an incomplete response fails
// the test instead of passing as not granted.
std::vector<bool> Granted(const std::string& response) {
  std::vector<bool> granted;
  const Json parsed = Json::parse(response);
  for (const Json& consent : parsed.at("consents")) granted.push_back(consent.at("granted").get<bool>());
  return granted;
}

// Request hands the JSON and the shared listener to the screen singleton, and After moves time on
// and takes one recorded answer from that listener. Answers arrive on the Java-side thread while
// the tests run on the main one, so the tests read them only through After, which waits for that
// thread first.
class HeadlessConsentScreen : public EngineTest::EngineFixture {
 protected:
  void Request(const std::string& json = kRequest) {
    Android::AndroidJavaClass screenClass("com.tamrel.privacy.ConsentScreen");
    const auto screen = screenClass.CallStatic<Android::AndroidJavaObject>("getInstance");
    screen.Call("requestDisplay", json, listener);
  }
  // Runs a frame after `seconds` of real time and lets the Java side deliver.
  std::optional<std::string> After(float seconds) {
    // The frame has to come before the drain: an answer falls due while the frame runs, and the
    // drain covers only what was posted before it. In the opposite order an answer could still be
    // under way when Take looks for it.
    Frame(seconds);
    EXPECT_TRUE(PrivacyTest::DrainJavaThread());
    return listener->Take();
  }

  std::shared_ptr<PrivacyTest::ConsentListener> listener = std::make_shared<PrivacyTest::ConsentListener>();
};

// One profile setting with the flags it must produce for kRequest. The four expected values follow
// the request's entries: analytics, the required privacy entry, the hidden one and the link.
struct ProfileCase {
  const char* name;
  ConsentScreenAnswer answer;
  std::map<ConsentKind, ConsentChoice> perType;
  std::vector<bool> expected;  // per request entry; hidden ones come back unchanged, links never granted
};

class ProfileAnswers : public HeadlessConsentScreen, public ::testing::WithParamInterface<ProfileCase> {};

// The delay of 2.0 seconds falls between the two calls: after 1.0 second nothing may have come,
// and after 1.0 + 1.5 = 2.5 seconds the answer must be there.
TEST_P(ProfileAnswers, EveryEntryComesBackWithTheProfilesChoiceAfterTheDelay) {
  DeviceProfile profile;
  profile.consentScreen.answer = GetParam().answer;
  profile.consentScreen.perType = GetParam().perType;
  profile.consentScreen.delaySeconds = 2.0;
  PrivacyTest::ScopedDevice device(profile);

  Request();
  EXPECT_FALSE(After(1.0f)) << "answered before the delay";
  const auto response = After(1.5f);
  // This must stop the test on failure, since the lines below dereference the optional.
  ASSERT_TRUE(response);
  EXPECT_EQ(Granted(*response), GetParam().expected);
  EXPECT_FALSE(listener->CalledOffJavaThread());
  // Every member of each entry is echoed.
  const Json first = Json::parse(*response).at("consents").at(1);
  // Index 1 is the entry of type 17. It is the one with required set to true and a labelled link,
  // so members that were dropped or replaced by defaults would show up here.
  EXPECT_EQ(first.at("type"), 17);
  EXPECT_EQ(first.at("required"), true);
  EXPECT_EQ(first.at("prompt"), "Over 16");
  EXPECT_EQ(first.at("consentUrls"), Json::parse(R"([{"label":"Terms","url":"https://p.example/tos"}])"));
  EXPECT_EQ(first.at("hidden"), false);
  // Take removes the first answer from the queue, so anything found after another ten seconds
  // would be a second one.
  EXPECT_FALSE(After(10.0f)) << "answered twice";
}

// The third flag is true in each case, even under DenyAll, because that entry is hidden and was
// sent as granted; the fourth is false even under GrantAll, because it is only a link. With
// PerType, a kind the map does not list counts as not granted. The type 17 entry needs both
// PrivacyPolicy and Over16YearsOld: with the first alone it comes back false, with both it comes
// back true.
INSTANTIATE_TEST_SUITE_P(
    DeviceProfile, ProfileAnswers,
    ::testing::Values(
        ProfileCase{"GrantAll", ConsentScreenAnswer::GrantAll, {}, {true, true, true, false}},
        ProfileCase{"DenyAll", ConsentScreenAnswer::DenyAll, {}, {false, false, true, false}},
        ProfileCase{"PerTypeAnalyticsOnly", ConsentScreenAnswer::PerType, {{ConsentKind::Analytics, ConsentChoice::Granted}},
                    {true, false, true, false}},
        ProfileCase{"PerTypePrivacyNeedsBothKinds", ConsentScreenAnswer::PerType,
                    {{ConsentKind::PrivacyPolicy, ConsentChoice::Granted}}, {false, false, true, false}},
        ProfileCase{"PerTypePrivacyAndAge", ConsentScreenAnswer::PerType,
                    {{ConsentKind::PrivacyPolicy, ConsentChoice::Granted}, {ConsentKind::Over16YearsOld, ConsentChoice::Granted},
                     {ConsentKind::Analytics, ConsentChoice::Denied}},
                    {false, true, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// With Wait no delay applies, so even 1000 seconds of engine time must not bring an answer.
TEST_F(HeadlessConsentScreen, WaitLeavesTheFormOpenForAPerson) {
  DeviceProfile profile;
  profile.consentScreen.answer = ConsentScreenAnswer::Wait;
  PrivacyTest::ScopedDevice device(profile);
  Request();
  EXPECT_FALSE(After(1000.0f));
}

TEST_F(HeadlessConsentScreen, UnreadableRequestsFailTheJavaCallAndAnswerNothing) {
  // The inputs break at different depths: JSON cut off in the middle, an array as the root, an
  // object where the consents array belongs, a negative type, and text where a boolean belongs.
  for (const std::string bad : {"{\"consents\":[{\"type\":2", "[1,2]", R"({"consents":{"type":2}})",
                                R"({"consents":[{"type":-1}]})", R"({"consents":[{"type":2,"granted":"yes"}]})"}) {
    // The catch block is needed to compare the Java class name; checking for the C++ exception
    // type alone would accept any Java exception.
    try {
      Request(bad);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const Android::AndroidJavaException& e) {
      EXPECT_EQ(e.JavaClassName(), "org.json.JSONException") << bad;
    }
  }
  // A single wait after all the bad requests shows that none of them left an answer pending behind
  // its exception.
  EXPECT_FALSE(After(100.0f));
}

// Parses the form directly, without an engine or the Java-side thread. The four entries of
// kRequest split into two toggles and one link, and the hidden entry appears in neither list,
// though it is still part of the response.
TEST(ConsentFormDescription, ShownEntriesBecomeTogglesAndLinksInOrder) {
  const auto form = Android::ConsentForm::Parse(kRequest);
  const auto description = form.Describe();
  EXPECT_EQ(description.title, "Hi");
  ASSERT_EQ(description.paragraphs.size(), 1u);
  EXPECT_EQ(description.paragraphs[0].text, "Text");
  ASSERT_EQ(description.toggles.size(), 2u) << "hidden and link-only entries have no toggle";
  EXPECT_EQ(description.toggles[0].label, "Analytics");
  EXPECT_FALSE(description.toggles[0].required);
  ASSERT_EQ(description.toggles[0].links.size(), 1u);
  EXPECT_EQ(description.toggles[0].links[0].label, "https://p.example/pp") << "a null label shows the URL";
  EXPECT_TRUE(description.toggles[1].required);
  EXPECT_EQ(description.toggles[1].links[0].label, "Terms");
  ASSERT_EQ(description.links.size(), 1u);
  EXPECT_EQ(description.links[0].label, "Remove my data") << "a link entry without label shows its prompt";
  EXPECT_EQ(description.buttons, std::vector<std::string>{"Play"});

  // The argument has one value per toggle shown, not per request entry. {false, true} sets entries
  // 0 and 1, the hidden entry keeps its true and the link stays false, which gives {false, true,
  // true, false}.
  EXPECT_EQ(Granted(form.ResponseForToggles({false, true})), (std::vector<bool>{false, true, true, false}));
}

}  // namespace
