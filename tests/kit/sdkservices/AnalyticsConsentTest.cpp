// The analytics consent rule shared by analytics and crash reporting: which answers are handed
// over, when, and that a stopped follower hands over nothing.
#include <gtest/gtest.h>

#include "SdkServicesTestSupport.h"
#include "kit/sdkservices/AnalyticsConsent.h"

namespace {

using SdkServicesTest::ConsentStatus;
using SdkServicesTest::ConsentType;
using SdkServicesTest::TestConsentService;

// Feeds scripted answers to a consent follower and compares what it passes on, true for granted
// and false for denied. The follower reads the stored status at Start, and the steps are then
// answered one after another. The remaining tests cover a follower that is stopped, destroyed or
// started without a service.
struct Step {
  ConsentType type;
  ConsentStatus status;
};

struct Case {
  const char* name;
  ConsentStatus atStart;
  std::vector<Step> later;
  std::vector<bool> applied;
};

class AnalyticsConsentRule : public ::testing::TestWithParam<Case> {};

TEST_P(AnalyticsConsentRule, HandsOverTheAnalyticsAnswers) {
  const Case& c = GetParam();
  // Declared before the follower, so the service outlives it.
  TestConsentService consent({{ConsentType::Analytics, c.atStart}});
  std::vector<bool> applied;
  Tamrel::AnalyticsConsentFollower follower;
  follower.Start(&consent, [&applied](bool granted) { applied.push_back(granted); });
  for (const Step& step : c.later) consent.Answer(step.type, step.status);
  EXPECT_EQ(applied, c.applied);
}

// A known answer at the start settles the matter: the later Denied in grantedAtStart is not handed
// over. After an unknown start the follower keeps listening, so Denied, Unknown, Granted gives
// false, true, with Unknown skipped. Only the Analytics type counts; even an answer for All
// changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyticsConsentRule,
    ::testing::Values(
        Case{"grantedAtStart", ConsentStatus::Granted, {{ConsentType::Analytics, ConsentStatus::Denied}}, {true}},
        Case{"deniedAtStart", ConsentStatus::Denied, {}, {false}},
        Case{"unknownThenGranted", ConsentStatus::Unknown, {{ConsentType::Analytics, ConsentStatus::Granted}}, {true}},
        Case{"unknownThenEveryLaterAnswer", ConsentStatus::Unknown,
             {{ConsentType::Analytics, ConsentStatus::Denied}, {ConsentType::Analytics, ConsentStatus::Unknown},
              {ConsentType::Analytics, ConsentStatus::Granted}},
             {false, true}},
        Case{"otherTypesChangeNothing", ConsentStatus::Unknown,
             {{ConsentType::PrivacyPolicy, ConsentStatus::Granted}, {ConsentType::AdvertisingIdentifier, ConsentStatus::Denied},
              {ConsentType::All, ConsentStatus::Granted}},
             {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(AnalyticsConsentFollower, StoppedOrDestroyedFollowerHandsOverNothing) {
  TestConsentService consent({});
  int applied = 0;
  {
    Tamrel::AnalyticsConsentFollower stopped;
    stopped.Start(&consent, [&applied](bool) { ++applied; });
    // Shows that the follower really was listening, without which the final count of 0 would prove
    // nothing.
    EXPECT_TRUE(stopped.IsWaiting());
    stopped.Stop();
    EXPECT_FALSE(stopped.IsWaiting());
    Tamrel::AnalyticsConsentFollower destroyed;
    // This one is left waiting and goes at the closing brace without Stop, so its destructor alone
    // has to end the listening before the answer below.
    destroyed.Start(&consent, [&applied](bool) { ++applied; });
  }
  consent.Answer(ConsentType::Analytics, ConsentStatus::Granted);
  EXPECT_EQ(applied, 0);
}

TEST(AnalyticsConsentFollower, WithoutAConsentServiceNothingIsHandedOver) {
  int applied = 0;
  Tamrel::AnalyticsConsentFollower follower;
  // A null service is allowed: the follower neither waits nor calls back.
  follower.Start(nullptr, [&applied](bool) { ++applied; });
  EXPECT_FALSE(follower.IsWaiting());
  EXPECT_EQ(applied, 0);
}

}  // namespace
