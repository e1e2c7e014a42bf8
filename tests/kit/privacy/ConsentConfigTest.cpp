// The shipped consent and advertising identifier settings, and their defaults.
#include <gtest/gtest.h>

#include <regex>

#include "PrivacyTestSupport.h"
#include "engine/store/PrefsStore.h"
#include "kit/privacy/AdvertisingIdConfigNode.h"
#include "kit/privacy/ConsentService.h"
#include "kit/privacy/views/KitPrivacyViewRegistration.h"

namespace {

using namespace PrivacyTest;
using Tamrel::AdvertisingId::AdvertisingIdConfigNode;

// One test initializes a consent service on the shipped configuration and checks which consent
// types and screens it arrives at; the other compares the defaults of a newly made identifier node
// with the node read from the configuration. The view classes are registered before the service is
// initialized, so that the configured screens can be resolved to their types.
class ConsentConfigTest : public PrivacyFixture {};

TEST_F(ConsentConfigTest, ShippedConfigurationCoversTheKitsAsk) {
  Tamrel::RegisterKitPrivacyViewClasses();
  // Answered before: the automatic ask shows nothing.
  Engine::PlayerPrefs::SetInt("consent_status_PrivacyPolicy", 1);
  Engine::PlayerPrefs::SetInt("consent_status_Analytics", 2);
  Engine::PlayerPrefs::SetInt("consent_status_Profiling", 1);
  Tamrel::Privacy::ConsentService service;
  service.Initialize();
  // The kit's start-up asks for privacy policy and analytics; the screen also asks for profiling.
  const ConsentType kitAsk = ConsentType::PrivacyPolicy | ConsentType::Analytics | ConsentType::Profiling;
  // Masked with the kit's types, so the configuration may support further ones without failing
  // here.
  EXPECT_EQ(service.SupportedConsentTypes() & kitAsk, kitAsk);
  ASSERT_FALSE(service.ConsentViewsInfo().empty());
  EXPECT_EQ(service.ConsentViewsInfo().front().SimpleName(), "ConsentScreen");
  ASSERT_TRUE(service.ConsentConfigurationView().has_value());
  EXPECT_EQ(service.ConsentConfigurationView()->SimpleName(), "ConsentManagementScreen");
  EXPECT_NE(service.GetConsentStatusController()->ConsentStatusData(), nullptr);
  EXPECT_TRUE(logs->Messages(Engine::LogType::Error).empty()) << ::testing::PrintToString(logs->Messages(Engine::LogType::Error));
  service.Deinitialize();
}

TEST_F(ConsentConfigTest, AdvertisingIdNodeDefaults) {
  // The form of a random (version 4) UUID in lower case: the third group starts with 4 and the
  // fourth with 8, 9, a or b, as in "4e5a-8b7c".
  const std::regex guid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  const AdvertisingIdConfigNode first;
  const AdvertisingIdConfigNode second;
  EXPECT_TRUE(first.maskAdvertisingIdConsentValueWhenNotRequired);
  EXPECT_EQ(first.editorAdvertisingIdConsentStatus, ConsentStatus::Granted);
  EXPECT_TRUE(std::regex_match(first.editorAdvertisingId, guid)) << first.editorAdvertisingId;
  // Each node makes an identifier of its own, so the one read from the configuration below is
  // checked by its form and not against a fixed value.
  EXPECT_NE(first.editorAdvertisingId, second.editorAdvertisingId);

  const auto shipped = Core::Config()->GetDeserializedPropertyTree<AdvertisingIdConfigNode>(AdvertisingIdConfigNode::Key);
  EXPECT_TRUE(shipped->maskAdvertisingIdConsentValueWhenNotRequired);
  EXPECT_EQ(shipped->editorAdvertisingIdConsentStatus, ConsentStatus::Granted);
  EXPECT_TRUE(std::regex_match(shipped->editorAdvertisingId, guid));
}

}  // namespace
