// Device profiles: the shipped profiles, defaults, the member named by every rejected profile,
// invalid JSON with its position, the consent-screen answers, the install's attribution and the
// device of the process.
#include "device/DeviceProfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"

namespace {

using Android::ConsentChoice;
using Android::ConsentKind;
using Android::ConsentScreenAnswer;
using Android::DeviceProfile;
using Android::DeviceProfileError;
using Android::InstallKind;
using Android::PrivacyPopupAnswer;

const std::filesystem::path kProfiles = std::filesystem::path(COPTER_ASSETS_DIR) / "device";

void Write(const std::filesystem::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The error a profile gives; fails the test when it parses.
DeviceProfileError ParseError(std::string_view json) {
  try {
    DeviceProfile::Parse(json);
  } catch (const DeviceProfileError& error) {
    return error;
  }
  ADD_FAILURE() << "accepted: " << json;
  return DeviceProfileError("", "", "");
}

TEST(DeviceProfile, LoadsTheDefaultProfileAsTheBuiltInDefaults) {
  const DeviceProfile profile = DeviceProfile::Load(kProfiles / "default.json");
  EXPECT_EQ(profile, DeviceProfile{});
  EXPECT_EQ(profile.locale.language, "en");
  EXPECT_EQ(profile.locale.country, "US");
  EXPECT_EQ(profile.region, "US");
  EXPECT_EQ(profile.advertisingId.id, "5f1c2a9e-3b47-4d8a-9c61-0e2f7b8d4a13");
  EXPECT_EQ(profile.advertisingId.id[14], '4') << "a version-4 identifier";
  EXPECT_FALSE(profile.advertisingId.limitAdTracking);
  EXPECT_TRUE(profile.HasPackage("com.facebook.orca"));
  EXPECT_TRUE(profile.HasPackage("com.vantorq.stackrush"));
  EXPECT_FALSE(profile.HasPackage("com.vantorq.tinyfarm"));
  EXPECT_EQ(profile.display.widthPixels, 1080);
  EXPECT_EQ(profile.display.heightPixels, 1920);
  EXPECT_EQ(profile.display.densityDpi, 420);
  EXPECT_EQ(profile.memory.totalMegabytes, 4096);
  EXPECT_EQ(profile.memory.availableMegabytes, 1536);
  EXPECT_EQ(profile.consentScreen.answer, ConsentScreenAnswer::GrantAll);
  EXPECT_DOUBLE_EQ(profile.consentScreen.delaySeconds, 0.0);
  EXPECT_EQ(profile.privacyPopup.answer, PrivacyPopupAnswer::Accept);
  EXPECT_DOUBLE_EQ(profile.privacyPopup.delaySeconds, 0.0);
  EXPECT_EQ(profile.attribution.install, InstallKind::Organic);
  EXPECT_EQ(profile.attribution.mediaSource, "");
  EXPECT_EQ(profile.attribution.delaySeconds, 1.0);
}

TEST(DeviceProfile, EmptyProfileTakesEveryDefault) {
  EXPECT_EQ(DeviceProfile::Parse("{}"), DeviceProfile{});
  // A member present only in part keeps the defaults of its other members.
  const DeviceProfile partial = DeviceProfile::Parse(R"({"display": {"densityDpi": 160}, "locale": {"language": "fr"}})");
  EXPECT_EQ(partial.display.densityDpi, 160);
  EXPECT_EQ(partial.display.widthPixels, 1080);
  EXPECT_EQ(partial.locale.language, "fr");
  EXPECT_EQ(partial.locale.country, "US");
}

TEST(DeviceProfile, LoadsTheOtherShippedProfiles) {
  DeviceProfile denyAll;
  denyAll.installedPackages = {};
  denyAll.consentScreen.answer = ConsentScreenAnswer::DenyAll;
  denyAll.consentScreen.delaySeconds = 0.5;
  denyAll.privacyPopup.answer = PrivacyPopupAnswer::Decline;
  denyAll.privacyPopup.delaySeconds = 0.5;
  denyAll.attribution.delaySeconds.reset();

  DeviceProfile german;
  german.locale = {"de", "DE"};
  german.region = "DE";
  german.advertisingId = {"00000000-0000-0000-0000-000000000000", true};
  german.installedPackages = {"com.android.settings", "com.vantorq.tinyfarm"};
  german.display = {1600, 2560, 320};
  german.memory = {3072, 900};
  german.consentScreen.answer = ConsentScreenAnswer::PerType;
  german.consentScreen.perType = {{ConsentKind::PrivacyPolicy, ConsentChoice::Granted},
                                  {ConsentKind::Over16YearsOld, ConsentChoice::Granted},
                                  {ConsentKind::Analytics, ConsentChoice::Granted},
                                  {ConsentKind::Profiling, ConsentChoice::Denied},
                                  {ConsentKind::AdvertisingIdentifier, ConsentChoice::Denied}};
  german.consentScreen.delaySeconds = 2.0;
  german.privacyPopup.delaySeconds = 0.0;
  german.attribution = {InstallKind::NonOrganic, "examplenet_int", "herbst_start", 3.5};

  const std::pair<std::string_view, DeviceProfile> cases[] = {{"deny-all.json", denyAll}, {"de-limited.json", german}};
  for (const auto& [file, expected] : cases) {
    SCOPED_TRACE(file);
    EXPECT_EQ(DeviceProfile::Load(kProfiles / file), expected);
  }
}

TEST(DeviceProfile, UpperCaseIdentifierIsStoredInLowerCase) {
  const auto profile = DeviceProfile::Parse(R"({"advertisingId": {"id": "ABCDEF01-2345-4789-ABCD-EF0123456789"}})");
  EXPECT_EQ(profile.advertisingId.id, "abcdef01-2345-4789-abcd-ef0123456789");
}

TEST(DeviceProfile, ReadsEachKindOfAttribution) {
  struct Case {
    std::string_view json;
    DeviceProfile::Attribution expected;
  };
  const Case cases[] = {
      {R"({"install": "organic"})", {InstallKind::Organic, "", "", 1.0}},
      {R"({"delaySeconds": 0})", {InstallKind::Organic, "", "", 0.0}},
      {R"({"install": "organic", "delaySeconds": "never"})", {InstallKind::Organic, "", "", std::nullopt}},
      {R"({"install": "nonOrganic", "mediaSource": "examplenet_int"})", {InstallKind::NonOrganic, "examplenet_int", "", 1.0}},
      {R"({"install": "nonOrganic", "mediaSource": "Example Ads", "campaign": "Spring \u00e9t\u00e9 #2", "delaySeconds": 600})",
       {InstallKind::NonOrganic, "Example Ads", "Spring \xC3\xA9t\xC3\xA9 #2", 600.0}},
  };
  for (const auto& [json, expected] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(DeviceProfile::Parse(R"({"attribution": )" + std::string(json) + "}").attribution, expected);
  }
}

struct BadProfile {
  std::string_view json;
  std::string_view member;
  std::string_view problem;  // a part of the message
};

class RejectedProfile : public ::testing::TestWithParam<BadProfile> {};

TEST_P(RejectedProfile, NamesTheMemberAtFault) {
  const auto& bad = GetParam();
  const DeviceProfileError error = ParseError(bad.json);
  EXPECT_EQ(error.Member(), bad.member);
  EXPECT_EQ(error.Source(), "device profile");
  const std::string message = error.what();
  const std::string prefix = bad.member.empty() ? "device profile: " : "device profile: " + std::string(bad.member) + ": ";
  EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
  EXPECT_NE(message.find(bad.problem), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    DeviceProfile, RejectedProfile,
    ::testing::Values(
        BadProfile{R"([])", "", "expected an object"},
        BadProfile{R"({"colour": "red"})", "colour", "unknown member \"colour\""},
        BadProfile{R"({"description": 5})", "description", "expected a string, got number 5"},
        BadProfile{R"({"region": 1})", "region", "expected a string"},
        BadProfile{R"({"region": "usa"})", "region", "two-letter upper-case"},
        BadProfile{R"({"locale": "en-US"})", "locale", "expected an object, got string"},
        BadProfile{R"({"locale": {"language": "EN"}})", "locale.language", "lower-case ISO 639"},
        BadProfile{R"({"locale": {"country": "U"}})", "locale.country", "ISO 3166"},
        BadProfile{R"({"locale": {"script": "Latn"}})", "locale.script", "known members here are language, country"},
        BadProfile{R"({"advertisingId": {"id": "not-a-uuid"}})", "advertisingId.id", "expected a UUID"},
        BadProfile{R"({"advertisingId": {"id": "5f1c2a9e3b474d8a9c610e2f7b8d4a13"}})", "advertisingId.id", "UUID"},
        BadProfile{R"({"advertisingId": {"limitAdTracking": "false"}})", "advertisingId.limitAdTracking",
                   "expected true or false"},
        BadProfile{R"({"installedPackages": "com.facebook.orca"})", "installedPackages", "expected an array"},
        BadProfile{R"({"installedPackages": ["com.facebook.orca", 7]})", "installedPackages[1]", "expected a string"},
        BadProfile{R"({"installedPackages": ["com.facebook.orca", "../etc/passwd"]})", "installedPackages[1]",
                   "package name"},
        BadProfile{R"({"installedPackages": ["single"]})", "installedPackages[0]", "package name"},
        BadProfile{R"({"installedPackages": ["a.b", "c.d", "a.b"]})", "installedPackages[2]", "listed twice"},
        BadProfile{R"({"display": {"widthPixels": 1080.5}})", "display.widthPixels", "expected an integer"},
        BadProfile{R"({"display": {"heightPixels": 0}})", "display.heightPixels", "between 1 and 16384"},
        BadProfile{R"({"display": {"densityDpi": 18446744073709551615}})", "display.densityDpi", "between 72 and 1200"},
        BadProfile{R"({"display": {"width": 1080}})", "display.width", "unknown member"},
        BadProfile{R"({"memory": {"availableMegabytes": -1}})", "memory.availableMegabytes", "between 0 and"},
        BadProfile{R"({"memory": {"totalMegabytes": 1024, "availableMegabytes": 2048}})", "memory.availableMegabytes",
                   "more than the total of 1024"},
        BadProfile{R"({"consent": []})", "consent", "expected an object"},
        BadProfile{R"({"consent": {"screen": {"answer": "grantSome"}}})", "consent.screen.answer",
                   "unknown value \"grantSome\"; expected one of \"grantAll\", \"denyAll\", \"perType\", \"wait\""},
        BadProfile{R"({"consent": {"screen": {"answer": 1}}})", "consent.screen.answer", "expected one of"},
        BadProfile{R"({"consent": {"screen": {"perType": ["Analytics"]}}})", "consent.screen.perType", "expected an object"},
        BadProfile{R"({"consent": {"screen": {"perType": {"Analytics": "yes"}}}})", "consent.screen.perType.Analytics",
                   "unknown value \"yes\"; expected one of \"granted\", \"denied\""},
        BadProfile{R"({"consent": {"screen": {"perType": {"Marketing": "granted"}}}})", "consent.screen.perType.Marketing",
                   "unknown consent type \"Marketing\""},
        BadProfile{R"({"consent": {"screen": {"delaySeconds": -1}}})", "consent.screen.delaySeconds", "between 0 and 600"},
        BadProfile{R"({"consent": {"screen": {"delaySeconds": "1"}}})", "consent.screen.delaySeconds", "a number of seconds"},
        BadProfile{R"({"consent": {"privacyPopup": {"answer": "Accept"}}})", "consent.privacyPopup.answer",
                   "unknown value \"Accept\""},
        BadProfile{R"({"consent": {"privacyPopup": {"delaySeconds": 601}}})", "consent.privacyPopup.delaySeconds",
                   "between 0 and 600"},
        BadProfile{R"({"attribution": "organic"})", "attribution", "expected an object, got string"},
        BadProfile{R"({"attribution": {"source": "x"}})", "attribution.source",
                   "known members here are install, mediaSource, campaign, delaySeconds"},
        BadProfile{R"({"attribution": {"install": "Organic"}})", "attribution.install",
                   "unknown value \"Organic\"; expected one of \"organic\", \"nonOrganic\""},
        BadProfile{R"({"attribution": {"install": true}})", "attribution.install", "expected one of"},
        BadProfile{R"({"attribution": {"install": "nonOrganic"}})", "attribution.mediaSource",
                   "a non-organic install needs a media source"},
        BadProfile{R"({"attribution": {"mediaSource": "examplenet_int"}})", "attribution.mediaSource",
                   "an organic install has no media source"},
        BadProfile{R"({"attribution": {"campaign": "spring"}})", "attribution.campaign", "an organic install has no campaign"},
        BadProfile{R"({"attribution": {"install": "nonOrganic", "mediaSource": 3}})", "attribution.mediaSource",
                   "expected a string, got number 3"},
        BadProfile{R"({"attribution": {"install": "nonOrganic", "mediaSource": ""}})", "attribution.mediaSource",
                   "1 to 100 characters of printable text"},
        BadProfile{R"({"attribution": {"install": "nonOrganic", "mediaSource": "net\nwork"}})", "attribution.mediaSource",
                   "printable text"},
        BadProfile{R"({"attribution": {"install": "nonOrganic", "mediaSource": "n", "campaign": null}})",
                   "attribution.campaign", "expected a string, got null"},
        BadProfile{R"({"attribution": {"delaySeconds": "soon"}})", "attribution.delaySeconds",
                   "expected a number of seconds or \"never\", got \"soon\""},
        BadProfile{R"({"attribution": {"delaySeconds": false}})", "attribution.delaySeconds", "a number of seconds"},
        BadProfile{R"({"attribution": {"delaySeconds": -0.5}})", "attribution.delaySeconds", "between 0 and 600"},
        BadProfile{R"({"consent": {"privacyPopup": {"delaySeconds": 1e400}}})", "",
                   "invalid JSON at line 1, column 51: number overflow"}));

TEST(DeviceProfile, DeeplyNestedValueIsRejectedWithoutWritingItOut) {
  constexpr std::size_t kDepth = 200000;
  const std::string json = R"({"region": )" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}";
  const DeviceProfileError error = ParseError(json);
  EXPECT_EQ(error.Member(), "region");
  EXPECT_NE(std::string(error.what()).find("expected a string, got array [...]"), std::string::npos) << error.what();
}

TEST(DeviceProfile, LongValuesAreCutShortInMessages) {
  const std::string json = R"({"region": ")" + std::string(5000, 'X') + R"("})";
  const std::string message = ParseError(json).what();
  EXPECT_LT(message.size(), 200u);
  EXPECT_NE(message.find("..."), std::string::npos);
}

struct InvalidText {
  std::string_view json;
  std::string_view position;
};

TEST(DeviceProfile, InvalidJsonNamesLineAndColumn) {
  const InvalidText cases[] = {
      {"", "line 1, column 1"},
      {"{\n  \"region\": \"US\",\n  \"locale\": {\"language\": en}\n}", "line 3, column 26"},
      {"{\"region\": \"US\",}", "line 1, column 17"},
      {"{\n  \"region\": \"US\"\n", "line 3, column 1"},
  };
  for (const auto& [json, position] : cases) {
    SCOPED_TRACE(json);
    const DeviceProfileError error = ParseError(json);
    EXPECT_EQ(error.Member(), "");
    const std::string message = error.what();
    EXPECT_NE(message.find("invalid JSON at " + std::string(position) + ":"), std::string::npos) << message;
  }
}

TEST(DeviceProfile, LoadNamesTheFileInEveryError) {
  EngineTest::TempFolder folder;
  const auto broken = folder.path() / "broken.json";
  Write(broken, "{\n  \"display\": {\"densityDpi\": \"high\"}\n}\n");
  const auto invalid = folder.path() / "invalid.json";
  Write(invalid, "{\n\n  nope\n}");

  const std::pair<std::filesystem::path, std::string_view> cases[] = {
      {broken, "display.densityDpi: expected an integer"},
      {invalid, "invalid JSON at line 3, column 4"},
      {folder.path() / "missing.json", "is not a readable file"},
      {folder.path(), "is not a readable file"},
  };
  for (const auto& [file, problem] : cases) {
    SCOPED_TRACE(file.string());
    try {
      DeviceProfile::Load(file);
      ADD_FAILURE() << "loaded";
    } catch (const DeviceProfileError& error) {
      EXPECT_EQ(error.Source(), file.string());
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(problem), std::string::npos) << message;
    }
  }
}

struct ScreenCase {
  ConsentScreenAnswer answer;
  std::uint32_t mask;
  std::optional<bool> granted;
};

TEST(DeviceProfile, ConsentScreenAnswersEachEntry) {
  DeviceProfile profile;
  profile.consentScreen.perType = {{ConsentKind::PrivacyPolicy, ConsentChoice::Granted},
                                   {ConsentKind::Over16YearsOld, ConsentChoice::Granted},
                                   {ConsentKind::Analytics, ConsentChoice::Denied}};
  const ScreenCase cases[] = {
      {ConsentScreenAnswer::GrantAll, 4, true},
      {ConsentScreenAnswer::DenyAll, 17, false},
      {ConsentScreenAnswer::Wait, 1, std::nullopt},
      {ConsentScreenAnswer::PerType, 17, true},   // both kinds of the privacy entry granted
      {ConsentScreenAnswer::PerType, 1, true},
      {ConsentScreenAnswer::PerType, 2, false},   // denied
      {ConsentScreenAnswer::PerType, 4, false},   // not listed
      {ConsentScreenAnswer::PerType, 3, false},   // one of two denied
      {ConsentScreenAnswer::PerType, 0, false},   // a link-only entry
      {ConsentScreenAnswer::PerType, 32, false},  // no kind of ours
  };
  for (const auto& [answer, mask, granted] : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << static_cast<int>(answer) << " mask " << mask);
    profile.consentScreen.answer = answer;
    EXPECT_EQ(profile.ConsentScreenGrants(mask), granted);
  }
}

// Restores the default device after a test that replaces it.
class CurrentDevice : public ::testing::Test {
 protected:
  void TearDown() override { DeviceProfile::SetCurrent(DeviceProfile{}); }
};

TEST_F(CurrentDevice, SnapshotOutlivesReplacement) {
  DeviceProfile::SetCurrent(DeviceProfile{});
  const auto before = DeviceProfile::Current();
  DeviceProfile::SetCurrent(DeviceProfile::Load(kProfiles / "de-limited.json"));
  const auto after = DeviceProfile::Current();
  EXPECT_EQ(before->locale.language, "en");
  EXPECT_EQ(after->locale.language, "de");
  EXPECT_EQ(*before, DeviceProfile{});
}

TEST_F(CurrentDevice, ReadersOnOtherThreadsSeeWholeProfiles) {
  const DeviceProfile german = DeviceProfile::Load(kProfiles / "de-limited.json");
  const DeviceProfile english{};
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const auto device = DeviceProfile::Current();
        // Every snapshot is one of the two profiles, never a mix.
        if (*device != german && *device != english) torn.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 500; ++i) DeviceProfile::SetCurrent(i % 2 == 0 ? german : english);
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
