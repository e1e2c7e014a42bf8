// The requests the consent screens send to the native form, compared member by member with
// the records they must hold: keys, numbers for types, JSON null for absent texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ViewsTestSupport.h"
#include "engine/log/Debug.h"
#include "kit/privacy/views/ConsentManagementScreen.h"
#include "kit/privacy/views/ConsentScreen.h"
#include "kit/privacy/views/ConsentScreenConfigNode.h"

namespace {

using namespace ViewsTest;
using Json = nlohmann::ordered_json;
using Tamrel::Privacy::ConsentManagementScreen;
using Tamrel::Privacy::ConsentScreen;
using Tamrel::Privacy::Configuration::ConsentScreenConfigNode;

// Joined the same way FixedMetadata answers a request for the mobile layout, so these are the
// addresses expected while the layout setting is left at its default.
const std::string kPrivacyMobile = std::string(kPrivacyUrl) + kMobile;
const std::string kTermsMobile = std::string(kTermsUrl) + kMobile;

// The label is taken as Json so that nullptr becomes a JSON null and a literal becomes a string.
Json Url(const Json& label, const std::string& url) { return Json{{"label", label}, {"url", url}}; }
// The member order matters: ordered_json compares objects as sequences, so the whole-array
// comparison in ScreenTexts also requires this order in the request.
Json Entry(int type, bool required, const Json& prompt, Json urls, bool hidden, bool granted) {
  return Json{{"type", type}, {"required", required}, {"prompt", prompt}, {"consentUrls", std::move(urls)},
              {"hidden", hidden}, {"granted", granted}};
}

// Must stay above the entries below, which copy its prompts while they are initialized; constants
// of one source file are initialized from top to bottom.
const ConsentScreenConfigNode kDefaults;
const Json kAnalytics = Entry(2, false, kDefaults.analyticsPrompt, Json::array({Url(nullptr, kPrivacyMobile)}), false, false);
const Json kProfiling = Entry(4, false, kDefaults.profilingPrompt, Json::array({Url(nullptr, kPrivacyMobile)}), false, false);
// Type 17 is 16 + 1, the over-16 and privacy policy bits together, so one entry stands for two
// consent types. It is the required one, and its terms link comes before its privacy link.
const Json kPrivacy = Entry(17, true, kDefaults.over16YoTosPpPrompt,
                            Json::array({Url("Terms of Service", kTermsMobile), Url("Privacy Policy", kPrivacyMobile)}), false, false);
// Takes the entry by value, so the shared constants keep their false grant.
Json Granted(Json entry) {
  entry["granted"] = true;
  return entry;
}

struct RequestCase {
  const char* name;
  bool management;
  std::vector<ConsentState> states;
  // The expected entries in display order, which may differ from the order of the states.
  Json consents;
};

// WithParamInterface is used instead of TestWithParam because ViewFixture already brings in the
// gtest base class.
class ScreenRequests : public ViewFixture, public ::testing::WithParamInterface<RequestCase> {};

// Show hands the request to the recording Java class before it returns, so the JSON can be read
// straight away without running a frame.
TEST_P(ScreenRequests, HoldTheEntriesOfTheGivenStatesInDisplayOrder) {
  RecordJava();
  const RequestCase& c = GetParam();
  std::unique_ptr<Tamrel::Privacy::IConsentView> view;
  if (c.management) {
    view = std::make_unique<ConsentManagementScreen>(Services());
  } else {
    view = std::make_unique<ConsentScreen>(Services());
  }
  auto shown = view->Show(c.states);
  // Request gives an empty string when nothing was recorded; parse then throws and the test fails
  // here.
  const Json request = Json::parse(Request());
  // The keys in their order, then each member.
  std::vector<std::string> keys;
  // The expected order is also alphabetical, so the default nlohmann::json, which sorts its keys,
  // would pass whatever order the text had. Only ordered_json shows the order as written.
  for (const auto& [key, value] : request.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"body", "confirmButtonTitle", "consents", "pauseEngine"}));
  // Fatal on a mismatch, because the loop below indexes the request by the expected count.
  ASSERT_EQ(request.at("consents").size(), c.consents.size()) << request.at("consents").dump(1);
  for (std::size_t i = 0; i < c.consents.size(); ++i) {
    // Going member by member lets a failure name the entry and the member that differ.
    for (const auto& [key, expected] : c.consents[i].items())
      EXPECT_EQ(request.at("consents")[i].at(key), expected) << "entry " << i << " member " << key;
    // The loop above looks up expected members only, so an additional one in the request would go
    // unnoticed without this count.
    EXPECT_EQ(request.at("consents")[i].size(), 6u) << "entry " << i << " has only the six members";
  }
  EXPECT_EQ(request.at("body"), c.management ? kDefaults.managementHtmlBody : kDefaults.requestHtmlBody);
  EXPECT_EQ(request.at("confirmButtonTitle"), c.management ? "Save" : "Play");
  EXPECT_EQ(request.at("pauseEngine"), true);
  // The recording class stores the listener and does not call it, so the showing has to be pending
  // here.
  EXPECT_FALSE(shown.IsCompleted()) << "the view waits for the native side";
}

// Given as privacy, analytics, profiling, advertising, age; the management case expects profiling,
// analytics, privacy, advertising and then the two links.
const std::vector<ConsentState> kAllUnknown{{ConsentType::PrivacyPolicy, ConsentStatus::Unknown},
                                            {ConsentType::Analytics, ConsentStatus::Unknown},
                                            {ConsentType::Profiling, ConsentStatus::Unknown},
                                            {ConsentType::AdvertisingIdentifier, ConsentStatus::Unknown},
                                            {ConsentType::Over16YearsOld, ConsentStatus::Unknown}};
// Type 0 has no consent bit set: these entries carry a prompt and a link, not a consent to be
// granted.
const Json kModifyLink = Entry(0, false, "Access or modify my data", Json::array({Url(nullptr, kPrivacyMobile)}), false, false);
const Json kRemoveLink = Entry(0, false, "Remove all my data", Json::array({Url(nullptr, kPrivacyMobile)}), false, false);
// The management form still sends the privacy entry, but hidden, without texts or links, and
// granted even though the states given are Unknown.
const Json kHiddenPrivacy = Entry(17, true, nullptr, Json::array(), true, true);

// Two rules need the narrow cases. Entry 17 takes its grant from the first matching state: privacy
// Denied followed by age Granted gives false, while age Granted alone gives true. The hidden
// advertising entry, type 8, carries the grant it was given: Unknown gives false, Granted gives
// true. The two links follow even when advertising is the sole type asked.
INSTANTIATE_TEST_SUITE_P(
    Views, ScreenRequests,
    ::testing::Values(
        RequestCase{"NewPlayerAnalyticsThenPrivacy", false,
                    {{ConsentType::PrivacyPolicy, ConsentStatus::Unknown}, {ConsentType::Analytics, ConsentStatus::Unknown}},
                    Json::array({kAnalytics, kPrivacy})},
        RequestCase{"ProfilingComesFirstAndCarriesItsGrant", false,
                    {{ConsentType::Analytics, ConsentStatus::Denied}, {ConsentType::Profiling, ConsentStatus::Granted}},
                    Json::array({Granted(kProfiling), kAnalytics})},
        RequestCase{"AgeAloneAsksForThePrivacyEntry", false, {{ConsentType::Over16YearsOld, ConsentStatus::Granted}},
                    Json::array({Granted(kPrivacy)})},
        RequestCase{"PrivacyGrantFollowsTheFirstOfItsTwoStates", false,
                    {{ConsentType::PrivacyPolicy, ConsentStatus::Denied}, {ConsentType::Over16YearsOld, ConsentStatus::Granted}},
                    Json::array({kPrivacy})},
        RequestCase{"ManagementOfAllFive", true, kAllUnknown,
                    Json::array({kProfiling, kAnalytics, kHiddenPrivacy, Entry(8, false, nullptr, Json::array(), true, false),
                                 kModifyLink, kRemoveLink})},
        RequestCase{"ManagementSendsTheAdvertisingGrantBack", true,
                    {{ConsentType::AdvertisingIdentifier, ConsentStatus::Granted}},
                    Json::array({Entry(8, false, nullptr, Json::array(), true, true), kModifyLink, kRemoveLink})}),
    [](const auto& info) { return std::string(info.param.name); });

class ScreenTexts : public ViewFixture {};

// KeyEcho answers with the key and an exclamation mark, so an expected text ending in one proves
// that it came through the localization service.
TEST_F(ScreenTexts, LocalizedModeTakesEveryTextByItsKeyAndUrlsFollowTheLayoutSetting) {
  RecordJava();
  // With the mobile layout off, the links are expected without the layout query.
  ConsentScreen view(Services(ConfigFrom(R"({"consentScreen": {"useMobileLayoutForWebPages": false,
      "pauseEngineWhenDisplayingConsentScreen": false, "playButtonLabelKey": "go"}})"), true));
  auto shown = view.Show({{ConsentType::PrivacyPolicy, ConsentStatus::Unknown}, {ConsentType::Analytics, ConsentStatus::Unknown}});
  const Json request = Json::parse(Request());
  const Json expected = Json::array(
      {Entry(2, false, "consent_screen_analytics_prompt!", Json::array({Url(nullptr, kPrivacyUrl)}), false, false),
       Entry(17, true, "consent_screen_16yo_tos_pp_prompt!",
             Json::array({Url("consent_screen_tos_button_label!", kTermsUrl), Url("consent_screen_pp_button_label!", kPrivacyUrl)}),
             false, false)});
  EXPECT_EQ(request.at("consents"), expected);
  EXPECT_EQ(request.at("body"), "consent_screen_request_html_body!");
  // The configured key "go" replaces the default one and is still looked up, giving "go!".
  EXPECT_EQ(request.at("confirmButtonTitle"), "go!");
  EXPECT_EQ(request.at("pauseEngine"), false);
}

// Both settings are expected to log, unlike the privacy popup, which logs when localization is
// wanted and stays silent otherwise.
TEST_F(ScreenTexts, WithoutALocalizationServiceEveryShowingLogsTheErrorAndUsesPlainTexts) {
  RecordJava();
  for (const char* setting : {"true", "false"}) {
    Engine::ScopedLogCapture log;
    // A new view for each round: the recorded form is left unanswered, and a view with an open
    // form refuses another Show.
    ConsentScreen view(Services(ConfigFrom(std::string(R"({"consentScreen": {"useLocalizationModule": )") + setting + "}}")));
    auto shown = view.Show({{ConsentType::Analytics, ConsentStatus::Unknown}});
    const auto errors = log->Messages(Engine::LogType::Error);
    // Counted instead of searched for, so that a message logged twice in one showing fails as
    // well.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(), [](const std::string& m) {
                return m.find("There is no Localization module in the project. Check your Consent Screen Config Node.") !=
                       std::string::npos;
              }),
              1)
        << "useLocalizationModule " << setting;
    // The journal keeps the requests of earlier rounds, so this round's request is the last one.
    EXPECT_EQ(Json::parse(Request(journal->requests.size() - 1)).at("consents")[0].at("prompt"), kDefaults.analyticsPrompt);
  }
}

TEST(ConsentScreenDefaults, BodiesShareTheirTextAndOnlyTheRequestGreets) {
  const std::string request = Tamrel::Privacy::Configuration::DefaultRequestHtmlBody();
  const std::string management = Tamrel::Privacy::Configuration::DefaultManagementHtmlBody();
  EXPECT_TRUE(request.starts_with("<body style=\"font-family:sans-serif;font-size:1.75em;padding:1em;\">"));
  EXPECT_NE(request.find("<h2>Thank you for downloading the game!</h2>"), std::string::npos);
  // Any second-level heading counts, not just the greeting, so the management body may not gain a
  // heading of its own.
  EXPECT_EQ(management.find("<h2>"), std::string::npos);
  for (const char* item : {"generate gameplay statistics and improve our apps",
                           "understand player interests and offer more personalized ads", "troubleshoot technical issues"}) {
    EXPECT_NE(request.find(std::string("<li>") + item + "</li>"), std::string::npos) << item;
    EXPECT_NE(management.find(std::string("<li>") + item + "</li>"), std::string::npos) << item;
  }
  // The prompt must hold the typographic apostrophe U+2019; a plain ASCII one would not match.
  EXPECT_NE(kDefaults.over16YoTosPpPrompt.find("Vantorq\u2019s"), std::string::npos);
}

}  // namespace
