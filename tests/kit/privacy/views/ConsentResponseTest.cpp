// What the consent screens make of the native form's answer: states per asked type, the
// answer logged, unreadable answers refused without touching any consent, one form at a time.
#include <gtest/gtest.h>

#include "ViewsTestSupport.h"
#include "device/DeviceProfile.h"
#include "engine/log/Debug.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/privacy/views/ConsentManagementScreen.h"
#include "kit/privacy/views/ConsentMessages.h"
#include "kit/privacy/views/ConsentScreen.h"

namespace {

using namespace ViewsTest;
using Tamrel::Privacy::ConsentScreen;
using Tamrel::Privacy::ConsentViewResult;

// Analytics starts as Granted, so a Denied result for it can only come from the answer and not
// from the state passed in.
const std::vector<ConsentState> kAsked{{ConsentType::PrivacyPolicy, ConsentStatus::Unknown},
                                       {ConsentType::Analytics, ConsentStatus::Granted},
                                       {ConsentType::Over16YearsOld, ConsentStatus::Unknown}};

struct ResponseCase {
  const char* name;
  const char* response;
  // Matched to kAsked by index: privacy policy, analytics, age.
  std::vector<ConsentStatus> expected;  // for kAsked
};

class ScreenResponses : public ViewFixture, public ::testing::WithParamInterface<ResponseCase> {};

// Respond calls the recorded listener on the Java thread, waits for it and then pumps the main
// thread, so the showing is complete when it returns.
TEST_P(ScreenResponses, TurnIntoOneStatePerAskedType) {
  RecordJava();
  ConsentScreen view(Services());
  auto shown = view.Show(kAsked);
  Respond(GetParam().response);
  // Result rethrows the exception of a faulted showing, so completion is established before it is
  // read.
  ASSERT_TRUE(shown.IsCompletedSuccessfully());
  const ConsentViewResult& result = shown.Result();
  ASSERT_TRUE(result.IsSuccess()) << result.Error();
  ASSERT_EQ(result.ConsentsStates().size(), kAsked.size());
  for (std::size_t i = 0; i < kAsked.size(); ++i) {
    // The states come back in the order asked, whatever the order of the entries in the answer.
    EXPECT_EQ(result.ConsentsStates()[i].ConsentType(), kAsked[i].ConsentType());
    EXPECT_EQ(result.ConsentsStates()[i].ConsentStatus(), GetParam().expected[i]) << "state " << i;
  }
}

// An asked type is granted when a granted entry has its bit. Type 17 is 16 + 1 and so grants both
// age and privacy; type 1 grants privacy and leaves age, bit 16, Denied. Type 64 matches none of
// the asked bits and is skipped without spoiling the entry of type 2 after it. A type that no
// entry covers ends up Denied, even if it was Granted before.
INSTANTIATE_TEST_SUITE_P(
    Answers, ScreenResponses,
    ::testing::Values(
        ResponseCase{"PrivacyEntryGrantsBothItsTypes",
                     R"({"consents":[{"type":2,"granted":false},{"type":17,"required":true,"granted":true}]})",
                     {ConsentStatus::Granted, ConsentStatus::Denied, ConsentStatus::Granted}},
        ResponseCase{"MissingEntriesAreDenied", R"({"consents":[]})",
                     {ConsentStatus::Denied, ConsentStatus::Denied, ConsentStatus::Denied}},
        ResponseCase{"NoConsentsMemberIsAnEmptyList", R"({})",
                     {ConsentStatus::Denied, ConsentStatus::Denied, ConsentStatus::Denied}},
        ResponseCase{"AnEntryCoversOnlyItsOwnBits", R"({"consents":[{"type":1,"granted":true},{"type":2,"granted":true}]})",
                     {ConsentStatus::Granted, ConsentStatus::Granted, ConsentStatus::Denied}},
        ResponseCase{"UnknownTypesAreSkippedAndTheRestCounts",
                     R"({"consents":[{"type":64,"granted":true},{"type":2,"granted":true}],"extra":1})",
                     {ConsentStatus::Denied, ConsentStatus::Granted, ConsentStatus::Denied}},
        ResponseCase{"NullMembersTakeTheirDefaults",
                     R"({"consents":[{"type":17,"prompt":null,"consentUrls":null,"granted":true,"hidden":null}]})",
                     {ConsentStatus::Granted, ConsentStatus::Denied, ConsentStatus::Granted}}),
    [](const auto& info) { return std::string(info.param.name); });

class ScreenShowing : public ViewFixture {};

// An unreadable answer is an ordinary failed result, not an exception: the showing completes
// successfully, while its result reports failure and holds no states that a caller could store.
TEST_F(ScreenShowing, UnreadableAnswersFailTheShowingAndAreLogged) {
  RecordJava();
  // The answers break at different depths: text cut off, an array at the top, an object where the
  // list belongs, a string as type, a number as grant, a number as nested url, and no text at all.
  const std::vector<std::string> bad{R"({"consents":[{"type":2,"granted":tr)", "[]", R"({"consents":{}})",
                                     R"({"consents":[{"type":"2"}]})", R"({"consents":[{"type":2,"granted":1}]})",
                                     R"({"consents":[{"consentUrls":[{"url":5}]}]})", ""};
  for (std::size_t i = 0; i < bad.size(); ++i) {
    // Opened inside the loop, so the error found below belongs to this answer and not to an
    // earlier one.
    Engine::ScopedLogCapture log;
    ConsentScreen view(Services());
    auto shown = view.Show(kAsked);
    // The journal gains one listener per round, so index i picks the form opened in this round;
    // the default of 0 would answer the first one again.
    Respond(bad[i], i);
    ASSERT_TRUE(shown.IsCompletedSuccessfully()) << bad[i];
    EXPECT_FALSE(shown.Result().IsSuccess()) << bad[i] << ": an unreadable answer must not deny every consent";
    EXPECT_TRUE(shown.Result().ConsentsStates().empty());
    EXPECT_TRUE(log->Contains(Engine::LogType::Error, "the consent response cannot be read")) << bad[i];
  }
}

TEST_F(ScreenShowing, TheAnswerIsLoggedInFullAndTheWrapperAndProxyAnnounceThemselves) {
  RecordJava();
  // Must be open before Show, since the first of the expected lines is logged during that call.
  Engine::ScopedLogCapture log;
  ConsentScreen view(Services());
  auto shown = view.Show(kAsked);
  // Kept in a variable because the log must contain this exact text, not a rewritten form of the
  // parsed answer.
  const std::string answer = R"({"consents":[{"type":17,"required":true,"prompt":null,"consentUrls":[],"hidden":false,"granted":true}]})";
  Respond(answer);
  ASSERT_TRUE(shown.IsCompleted());
  // Listed in the order of the calls, from the view through the wrapper to the proxy and back, but
  // only their presence is checked.
  for (const char* line : {"ConsentScreen::Show", "AndroidConsentScreenNativeProxyWrapper::RequestDisplay",
                           "AndroidConsentScreenNativeProxy::RequestDisplay", "AndroidConsentScreenNativeProxy::OnConsentUpdated"})
    EXPECT_TRUE(log->Contains(line)) << line;
  EXPECT_TRUE(log->Contains(answer));
}

// The refusal arrives as a completed result with an error, not as a fault, and it must not reach
// Java: the journal still holds one request afterwards.
TEST_F(ScreenShowing, ASecondShowWhileTheFormIsOpenFailsAndLeavesTheFirstAlone) {
  RecordJava();
  ConsentScreen view(Services());
  auto first = view.Show(kAsked);
  auto second = view.Show(kAsked);
  ASSERT_TRUE(second.IsCompletedSuccessfully());
  EXPECT_EQ(second.Result().Error(), "Can't show multiple consent screens at once");
  EXPECT_EQ(journal->requests.size(), 1u);
  // Answers request 0, the form of the first Show, which must still be listening after the refused
  // second call.
  Respond(R"({"consents":[{"type":2,"granted":true}]})");
  ASSERT_TRUE(first.IsCompletedSuccessfully());
  EXPECT_TRUE(first.Result().IsSuccess());
  auto third = view.Show(kAsked);
  // A refused Show completes at once, as the second one did, so a pending showing means that the
  // view accepted it.
  EXPECT_FALSE(third.IsCompleted()) << "free again once answered";
}

TEST_F(ScreenShowing, JavaFailuresAndAMissingPlatformWrapperFailTheShowing) {
  // The fixture's destructor registers the privacy classes again, so later tests find this one.
  Android::JavaClassRegistry::Unregister("com.tamrel.privacy.ConsentScreen");
  {
    ConsentScreen view(Services());
    auto shown = view.Show(kAsked);
    // Show itself does not throw; the exception is kept in the returned task and surfaces when
    // Result is called.
    ASSERT_TRUE(shown.IsFaulted());
    EXPECT_THROW(shown.Result(), Android::AndroidJavaException);
    auto again = view.Show(kAsked);
    // A view still marked as busy would return a completed result with the multiple-screens error,
    // so a second fault shows that the mark was cleared.
    EXPECT_TRUE(again.IsFaulted()) << "the failed showing left the view free";
  }
  // Now the wrapper's name can no longer be resolved, so the showing fails on the kit's side of
  // the bridge.
  Tamrel::Utility::ReflectionUtility::Unregister("Tamrel.Privacy.AndroidConsentScreenNativeProxyWrapper");
  ConsentScreen view(Services());
  auto shown = view.Show(kAsked);
  ASSERT_TRUE(shown.IsFaulted());
  EXPECT_THROW(shown.Result(), std::runtime_error);
}

// RecordJava is not called, so the desktop classes answer from the current device profile.
TEST_F(ScreenShowing, TheDesktopFormAnswersForTheDeviceProfileWhenHeadless) {
  Android::DeviceProfile profile;
  profile.consentScreen.answer = Android::ConsentScreenAnswer::PerType;
  // Analytics and advertising are left out on purpose. Analytics goes from Granted to Denied,
  // while advertising stays Granted because its hidden entry already carries the grant.
  profile.consentScreen.perType = {{Android::ConsentKind::PrivacyPolicy, Android::ConsentChoice::Granted},
                                   {Android::ConsentKind::Over16YearsOld, Android::ConsentChoice::Granted}};
  profile.consentScreen.delaySeconds = 1.0;
  Android::DeviceProfile::SetCurrent(profile);
  Tamrel::Privacy::ConsentManagementScreen view(Services());
  auto shown = view.Show({{ConsentType::PrivacyPolicy, ConsentStatus::Unknown},
                          {ConsentType::Analytics, ConsentStatus::Granted},
                          {ConsentType::AdvertisingIdentifier, ConsentStatus::Granted}});
  // PumpUntil allows up to 400 frames of 0.25, that is 100 seconds of frame time, against a delay
  // of 1.0.
  const bool done = PumpUntil([&] { return shown.IsCompleted(); });
  // Reset before the assertion: a failing ASSERT leaves the test at once and would let this
  // profile reach later tests.
  Android::DeviceProfile::SetCurrent(Android::DeviceProfile{});
  ASSERT_TRUE(done);
  const auto& states = shown.Result().ConsentsStates();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0].ConsentStatus(), ConsentStatus::Granted) << "the hidden privacy entry is always granted";
  EXPECT_EQ(states[1].ConsentStatus(), ConsentStatus::Denied);
  EXPECT_EQ(states[2].ConsentStatus(), ConsentStatus::Granted) << "the advertising identifier comes back unchanged";
}

TEST(ConsentMessages, RequestsWriteNullTextsAndNumbersAndResponsesReadBack) {
  Tamrel::Privacy::Serialization::ConsentRequest request;
  request.Consents.push_back({17, true, std::nullopt, {{std::nullopt, "u"}}, false, true});
  // Compared as text, which pins the key order, the numeric type and the explicit null for absent
  // texts; parsing first would hide a changed order.
  EXPECT_EQ(Tamrel::Privacy::Serialization::ToJson(request),
            R"({"body":null,"confirmButtonTitle":null,"consents":[{"type":17,"required":true,"prompt":null,)"
            R"("consentUrls":[{"label":null,"url":"u"}],"hidden":false,"granted":true}],"pauseEngine":false})");
  // The response reuses the request's entries, so the round trip must turn a written null back
  // into an empty optional for both prompt and label.
  const Tamrel::Privacy::Serialization::ConsentResponse response{request.Consents};
  const auto parsed = Tamrel::Privacy::Serialization::ParseConsentResponse(Tamrel::Privacy::Serialization::ToJson(response));
  ASSERT_TRUE(std::holds_alternative<Tamrel::Privacy::Serialization::ConsentResponse>(parsed.result));
  EXPECT_EQ(std::get<Tamrel::Privacy::Serialization::ConsentResponse>(parsed.result), response);
}

}  // namespace
