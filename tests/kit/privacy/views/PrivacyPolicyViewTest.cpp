// The privacy policy popup and the advertising-identifier view: the popup's calls and their
// argument order, the proxy object reached by name, the grants on closing; and the registry.
#include <gtest/gtest.h>

#include "ViewsTestSupport.h"
#include "device/DeviceProfile.h"
#include "engine/core/SendMessage.h"
#include "engine/log/Debug.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/privacy/views/AdvertisingIdentifierConsentView.h"
#include "kit/privacy/views/PrivacyPolicyView.h"

namespace {

using namespace ViewsTest;
using Android::JavaValue;
using Tamrel::Privacy::PrivacyPolicyView;

class PopupView : public ViewFixture {
 protected:
  // Returns a copy made under the lock, so a test can compare the calls without holding the mutex.
  std::vector<std::vector<JavaValue>> Calls() {
    const std::lock_guard lock(journal->mutex);
    return journal->popupCalls;
  }
  // As the native popup does: a message to the proxy object by name, from the Java side.
  void ClosePopup() {
    // The name must match the proxy object the view creates; the empty text is the message's
    // argument.
    Android::JavaThread::Post([] { Engine::SendMessage("core_default_pp_tos_view", "NativePopupClosed", ""); });
    // Waits until the Java side has sent the message; pumping earlier could run the frame before
    // there is anything to deliver.
    ASSERT_TRUE(DrainJavaThread());
    Pump();
  }
};

// Builds the whole expected record, with the method name in slot 0 as the journal stores it.
// Taking std::string converts the literals and URL constants before they become Java values.
std::vector<JavaValue> Texts(std::initializer_list<std::string> texts) {
  std::vector<JavaValue> values{std::string("ShowTosAndPrivacyPolicyPopup")};
  for (const std::string& text : texts) values.emplace_back(text);
  return values;
}

// Closing the popup counts as acceptance of everything passed to Show: Unknown and Denied both
// come back as Granted, in the order given.
TEST_F(PopupView, ClosingGrantsEveryShownTypeAndRemovesTheProxy) {
  RecordJava();
  PrivacyPolicyView view(Services());
  auto shown = view.Show({{ConsentType::PrivacyPolicy, ConsentStatus::Unknown}, {ConsentType::Analytics, ConsentStatus::Denied}});
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  // Configure comes before show, and its flag is the engine pause setting, true by default.
  EXPECT_EQ(calls[0], (std::vector<JavaValue>{std::string("ConfigureTosAndPrivacyPolicyPopup"), true}));
  // Eight texts: title, contents, terms label, privacy label, accept label, terms address, privacy
  // address and the notice for not accepting. All are strings, so swapped arguments would show up
  // only in a comparison like this one.
  EXPECT_EQ(calls[1], Texts({"Important Notice", "I confirm I have read and accept the Privacy Policy and Terms of Service.",
                             "Terms of Service", "Privacy Policy", "Accept & Continue", std::string(kTermsUrl) + kMobile,
                             std::string(kPrivacyUrl) + kMobile, "You need to accept the privacy policy first."}));
  ASSERT_NE(Engine::GameObject::Find("NativeProxyParent/core_default_pp_tos_view"), nullptr);
  EXPECT_FALSE(shown.IsCompleted());

  ClosePopup();
  ASSERT_TRUE(shown.IsCompletedSuccessfully());
  EXPECT_EQ(shown.Result().ConsentsStates(),
            (std::vector<ConsentState>{{ConsentType::PrivacyPolicy, ConsentStatus::Granted}, {ConsentType::Analytics, ConsentStatus::Granted}}));
  // One more frame before looking for the proxy, so its removal need not be finished when the
  // showing completes.
  Pump();
  EXPECT_EQ(Engine::GameObject::Find("core_default_pp_tos_view"), nullptr);
  EXPECT_NE(Engine::GameObject::Find("NativeProxyParent"), nullptr) << "the parent stays for later proxies";
  ClosePopup();  // a second close finds nobody and changes nothing
}

TEST_F(PopupView, LocalizedTextsAreAskedInOrderAndPlainSettingsPassThrough) {
  RecordJava();
  PrivacyPolicyView view(Services(ConfigFrom(R"({"core.default_pp_screen": {"pauseEngineWhenDisplayingPopup": false,
      "useMobileLayoutForWebPages": false}})"), true));
  auto shown = view.Show({{ConsentType::PrivacyPolicy, ConsentStatus::Unknown}});
  // The order of the lookups differs from that of the arguments: the cancel text is asked for
  // sixth but passed eighth, after the two addresses.
  EXPECT_EQ(strings.Asked(), (std::vector<std::string>{"pp_popup_title", "pp_popup_contents_both", "pp_tos_button_label",
                                                       "pp_privacy_policy_button_label", "pp_ack_button_label", "pp_cancel_label"}));
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  // Slot 0 holds the method name, so slot 1 is the first argument, the pause flag.
  EXPECT_EQ(calls[0][1], JavaValue(false));
  EXPECT_EQ(calls[1], Texts({"pp_popup_title!", "pp_popup_contents_both!", "pp_tos_button_label!", "pp_privacy_policy_button_label!",
                             "pp_ack_button_label!", kTermsUrl, kPrivacyUrl, "pp_cancel_label!"}));
  ClosePopup();
  EXPECT_TRUE(shown.IsCompletedSuccessfully());
}

// Neither round has a localization service; the setting alone decides whether its absence is an
// error. The popup opens and closes normally in both.
TEST_F(PopupView, TheMissingLocalizationErrorIsLoggedOnlyWhenLocalizationIsWanted) {
  RecordJava();
  for (const auto& [setting, logged] : {std::pair{"true", true}, std::pair{"false", false}}) {
    Engine::ScopedLogCapture log;
    PrivacyPolicyView view(Services(ConfigFrom(std::string(R"({"core.default_pp_screen": {"useLocalizationModule": )") + setting + "}}")));
    auto shown = view.Show({{ConsentType::PrivacyPolicy, ConsentStatus::Unknown}});
    EXPECT_EQ(log->Contains(Engine::LogType::Error,
                            "There is no Localization module in the project. Check your Privacy Policy View Config Node."),
              logged)
        << setting;
    // Closes this round's popup before the next one opens, since the message finds its proxy by a
    // fixed name.
    ClosePopup();
    EXPECT_TRUE(shown.IsCompletedSuccessfully());
  }
}

TEST_F(PopupView, ASecondShowFailsAndAPopupThatCannotOpenLeavesNoProxy) {
  RecordJava();
  {
    PrivacyPolicyView view(Services());
    // An empty list still opens the popup and keeps the view busy until it is closed.
    auto first = view.Show({});
    auto second = view.Show({});
    ASSERT_TRUE(second.IsCompletedSuccessfully());
    EXPECT_EQ(second.Result().Error(), "Can't show multiple consent screens at once");
    ClosePopup();
    EXPECT_TRUE(first.IsCompletedSuccessfully());
  }
  // With the class gone the popup's calls fail. The view must then hand over the exception through
  // the task and also take back the proxy object.
  Android::JavaClassRegistry::Unregister("com.vantorq.privacy.PrivacyPopup");
  PrivacyPolicyView view(Services());
  auto shown = view.Show({{ConsentType::PrivacyPolicy, ConsentStatus::Unknown}});
  ASSERT_TRUE(shown.IsFaulted());
  EXPECT_THROW(shown.Result(), Android::AndroidJavaException);
  // Gives the removal a frame to take effect, as after a normal close.
  Pump();
  EXPECT_EQ(Engine::GameObject::Find("core_default_pp_tos_view"), nullptr);
}

TEST_F(PopupView, TheDesktopPopupClosesForTheDeviceProfileWhenHeadless) {
  Android::DeviceProfile profile;
  // Accept after a delay of 2.0, well within the frame time PumpUntil allows.
  profile.privacyPopup = {Android::PrivacyPopupAnswer::Accept, 2.0};
  Android::DeviceProfile::SetCurrent(profile);
  PrivacyPolicyView view(Services());
  auto shown = view.Show({{ConsentType::PrivacyPolicy, ConsentStatus::Denied}});
  const bool done = PumpUntil([&] { return shown.IsCompleted(); });
  // Put back before the assertion can leave the test, so the profile does not carry over.
  Android::DeviceProfile::SetCurrent(Android::DeviceProfile{});
  ASSERT_TRUE(done);
  EXPECT_EQ(shown.Result().ConsentsStates(), (std::vector<ConsentState>{{ConsentType::PrivacyPolicy, ConsentStatus::Granted}}));
}

// The view completes within Show and needs neither services nor frames. The last list holds the
// same type twice with different statuses, so merging, sorting or dropping duplicates would fail
// the comparison.
TEST(AdvertisingIdentifierView, ReturnsExactlyTheStatesItWasGiven) {
  // One view serves all three showings; as each completes at once, none finds it busy.
  Tamrel::Privacy::AdvertisingIdentifierConsentView view;
  for (const std::vector<ConsentState>& given :
       {std::vector<ConsentState>{}, std::vector<ConsentState>{{ConsentType::AdvertisingIdentifier, ConsentStatus::Denied}},
        std::vector<ConsentState>{{ConsentType::AdvertisingIdentifier, ConsentStatus::Granted},
                                  {ConsentType::AdvertisingIdentifier, ConsentStatus::Unknown}}}) {
    auto shown = view.Show(given);
    ASSERT_TRUE(shown.IsCompletedSuccessfully());
    EXPECT_TRUE(shown.Result().IsSuccess());
    EXPECT_EQ(shown.Result().ConsentsStates(), given);
  }
}

struct RegisteredView {
  const char* name;
  // Compared for equality, so a view that claims an additional type fails too.
  ConsentType supported;
  bool management;
};

class Registration : public ::testing::TestWithParam<RegisteredView> {};

TEST_P(Registration, ViewsAreCreatedByTheirDottedNames) {
  // There is no ViewFixture here to register the views, so the test does it itself.
  Tamrel::RegisterKitPrivacyViewClasses();
  const auto view = Tamrel::Utility::ReflectionUtility::CreateInstanceAs<Tamrel::Privacy::IConsentView>(GetParam().name);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->SupportedConsentTypes(), GetParam().supported);
  EXPECT_EQ(view->SupportsConsentManagement(), GetParam().management);
  // Checks the interface recorded in the registry, which is separate from the C++ base class used
  // by CreateInstanceAs.
  EXPECT_TRUE(Tamrel::Utility::ReflectionUtility::GetType(GetParam().name)->Implements("Tamrel.Privacy.IConsentView"));
}

// 23 is 16 + 4 + 2 + 1: age, profiling, analytics and privacy, without advertising, which is 8.
INSTANTIATE_TEST_SUITE_P(
    Views, Registration,
    ::testing::Values(RegisteredView{"Tamrel.Privacy.ConsentScreen", static_cast<ConsentType>(23), false},
                      RegisteredView{"Tamrel.Privacy.ConsentManagementScreen", ConsentType::All, true},
                      RegisteredView{"Tamrel.Privacy.PrivacyPolicyView", static_cast<ConsentType>(23), false},
                      RegisteredView{"Tamrel.Privacy.AdvertisingIdentifierConsentView", ConsentType::AdvertisingIdentifier, false}),
    [](const auto& info) {
      std::string name = info.param.name;
      // gtest does not accept dots in test names, so just the last part is kept:
      // "Tamrel.Privacy.ConsentScreen" has its last dot at 14 and gives "ConsentScreen".
      return name.substr(name.rfind('.') + 1);
    });

}  // namespace
