// The application metadata service: the store identifier and the policy and terms links for
// the device language, with the mobile layout suffix; the node's endpoint upgrade.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "device/DeviceProfile.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/services/Core.h"
#include "kit/metadata/ApplicationMetadataService.h"
#include "kit/metadata/SystemLocaleProvider.h"

namespace {

using Tamrel::Metadata::ApplicationMetadataService;
using Tamrel::Metadata::SystemLocaleProvider;
using Tamrel::Metadata::Configuration::ApplicationMetadataConfigNode;

// The tests patch JSON like this into the core configuration, set a device language and read the
// links back from the service. One service instance answers for several languages in turn, so the
// link is chosen when it is asked for and not once in Initialize. Configuration, locale provider
// and device profile are shared by the whole process, which is why TearDown puts back all three.
constexpr std::string_view LocalizedNode = R"({"core_applicationMetadata": {
  "privacyPolicyUrl": "https://example.test/privacy", "termsOfServiceUrl": "https://example.test/terms",
  "localizedUrls": [
    {"isoLanguageCode": "DE", "privacyPolicyUrl": "https://example.test/de/privacy", "termsOfServiceUrl": "https://example.test/de/terms"},
    {"isoLanguageCode": "fr", "privacyPolicyUrl": "https://example.test/fr/privacy", "termsOfServiceUrl": "https://example.test/fr/terms"}]}})";

class ApplicationMetadataServiceTest : public EngineTest::EngineFixture {
 protected:
  void SetUp() override {
    Core::CoreInitializer().ResetConfig();
    Core::CoreInitializer().InitializeLocalConfig();
  }
  void TearDown() override {
    Core::CoreInitializer().ResetConfig();
    SystemLocaleProvider::ResetToDefaults();
    Android::DeviceProfile::SetCurrent({});
  }
  // Applied on top of the local configuration that SetUp has loaded; the tests patch before they
  // initialize the service.
  static void Patch(std::string_view json) { Core::Config()->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree(json)); }
  // The profile has to be set before Initialize, which reads the locale from it. With the country
  // left empty, the culture is the language alone.
  static void DeviceLanguage(const char* language) {
    Android::DeviceProfile device;
    device.locale = {language, ""};
    Android::DeviceProfile::SetCurrent(device);
    SystemLocaleProvider::Initialize();
  }
};

TEST_F(ApplicationMetadataServiceTest, PicksLinksByDeviceLanguage) {
  Patch(LocalizedNode);
  ApplicationMetadataService service;
  service.Initialize();
  struct Case {
    const char* language;  // empty: the locale provider has not run
    const char* privacy;
    const char* terms;
  };
  // The node spells its first code "DE" while the device says "de", so the first row passes only
  // if case is ignored. "it" has no entry and falls back to the default links.
  const Case cases[] = {
      {"de", "https://example.test/de/privacy", "https://example.test/de/terms"},
      {"fr", "https://example.test/fr/privacy", "https://example.test/fr/terms"},
      {"it", "https://example.test/privacy", "https://example.test/terms"},
      {"", "https://example.test/privacy", "https://example.test/terms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    if (*c.language) {
      DeviceLanguage(c.language);
    } else {
      // The row before left "it" in the provider. Without the reset this row would test Italian a
      // second time instead of the invariant culture, which matches no entry either.
      SystemLocaleProvider::ResetToDefaults();
    }
    EXPECT_EQ(service.GetPrivacyPolicyUrl(), c.privacy);
    EXPECT_EQ(service.GetTermsOfServiceUrl(), c.terms);
    EXPECT_EQ(service.GetPrivacyPolicyUrl(true), std::string(c.privacy) + "?layout=mobile");
    EXPECT_EQ(service.GetTermsOfServiceUrl(true), std::string(c.terms) + "?layout=mobile");
  }
}

TEST_F(ApplicationMetadataServiceTest, WithoutLocalizedLinksTheDefaultsAreUsedAndTheSuffixIsAppendedBlindly) {
  Patch(R"({"core_applicationMetadata": {"privacyPolicyUrl": "https://example.test/p?v=2", "termsOfServiceUrl": "", "localizedUrls": []}})");
  DeviceLanguage("de");
  ApplicationMetadataService service;
  service.Initialize();
  // The suffix is a plain append with no look at the link: one ending in "?v=2" comes out ending
  // in "?v=2?layout=mobile".
  EXPECT_EQ(service.GetPrivacyPolicyUrl(true), "https://example.test/p?v=2?layout=mobile");
  EXPECT_EQ(service.GetTermsOfServiceUrl(), "");
  EXPECT_EQ(service.StoreApplicationIdentifier(), Engine::Application::identifier());
}

// UpgradeVersion returns whether it changed the node. The default endpoint gives false, the former
// one is replaced by the default and gives true, and an endpoint of the project's own is kept and
// gives false.
TEST(ApplicationMetadataConfigNode, UpgradeMovesOnlyTheFormerEndpoint) {
  ApplicationMetadataConfigNode node;
  EXPECT_EQ(node.advertisingAttributionReportEndpoint, ApplicationMetadataConfigNode::DefaultAttributionReportEndpoint);
  EXPECT_FALSE(node.UpgradeVersion());
  node.advertisingAttributionReportEndpoint = ApplicationMetadataConfigNode::FormerAttributionReportEndpoint;
  EXPECT_TRUE(node.UpgradeVersion());
  EXPECT_EQ(node.advertisingAttributionReportEndpoint, ApplicationMetadataConfigNode::DefaultAttributionReportEndpoint);
  node.advertisingAttributionReportEndpoint = "https://own.example.test/report";
  EXPECT_FALSE(node.UpgradeVersion());
  EXPECT_EQ(node.advertisingAttributionReportEndpoint, "https://own.example.test/report");
}

}  // namespace
