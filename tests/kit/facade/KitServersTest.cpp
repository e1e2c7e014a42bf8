// The servers of a run: base URLs accepted and normalised, and the facade pointing the
// configuration at them for the run only.
#include "kit/facade/KitServers.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "EngineTestSupport.h"
#include "kit/core/config/ConfigTools.h"
#include "kit/facade/ZelSDK.h"

namespace {

using Vantorq::HyperCasual::KitServers;
using Vantorq::HyperCasual::ZelSDK;

// A refused address gives a KitServers with an empty baseUrl, so one comparison covers accepted
// and refused rows alike. The accepted rows show that every trailing slash is dropped, two as well
// as one, while a path such as "/v2" stays.
TEST(KitServersTest, OnlyWebBasesWithAHostAreAccepted) {
  const struct {
    const char* url;
    const char* base;  // empty: refused
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"https://ads.example.net//", "https://ads.example.net"},
      {"https://ads.example.net/v2/", "https://ads.example.net/v2"},
      {"http://", ""},
      {"http:///path", ""},
      {"ftp://ads.example.net", ""},
      {"file:///etc/passwd", ""},
      {"ads.example.net", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(KitServers::At(c.url).baseUrl, c.base);
  }
  // The base holds no trailing slash, so each address adds its own separator; the service address
  // is the base plus a single "/".
  const KitServers servers = KitServers::At("http://127.0.0.1:8080");
  EXPECT_EQ(servers.CrossPromoServiceUrl(), "http://127.0.0.1:8080/");
  EXPECT_EQ(servers.RemoteConfigUrl("com.vantorq.copter"), "http://127.0.0.1:8080/remote-config/com.vantorq.copter");
  EXPECT_EQ(servers.ProbeUrl(), "http://127.0.0.1:8080/probe");
}

class UseServersTest : public EngineTest::EngineFixture {
 protected:
  void TearDown() override { ZelSDK::ResetClassStateForTests(); }
  // Reads one property from the loaded configuration by its path. The "<absent>" text keeps a
  // missing property distinguishable from one whose value is empty.
  static std::string Live(const char* path) {
    const auto property = Tamrel::Config::ConfigTools::LoadConfig()->FindProperty(path);
    return property ? property->Value() : "<absent>";
  }
};

TEST_F(UseServersTest, TheConfigurationPointsAtTheRunsServersUntilReset) {
  // Servers without a base are refused with an exception and are not taken as a request to go back
  // to the defaults.
  EXPECT_THROW(ZelSDK::UseServers({}), std::invalid_argument);
  // Must be read before UseServers, since it is the reference for the check after the reset.
  const std::string shipped = Live("CrossPromo.Quib/serviceUrl");
  ZelSDK::UseServers(KitServers::At("http://127.0.0.1:4321"));
  // The configuration is loaded again after each change of servers, before Live reads it.
  Tamrel::Config::ConfigTools::LoadConfig(true);
  EXPECT_EQ(ZelSDK::Servers().baseUrl, "http://127.0.0.1:4321");
  EXPECT_EQ(Live("CrossPromo.Quib/serviceUrl"), "http://127.0.0.1:4321/");
  EXPECT_EQ(Live("CrossPromo.Quib/bannerHtmlContainer"), "http://127.0.0.1:4321/content/banner.html");

  ZelSDK::ResetClassStateForTests();
  Tamrel::Config::ConfigTools::LoadConfig(true);
  EXPECT_TRUE(ZelSDK::Servers().empty());
  EXPECT_EQ(Live("CrossPromo.Quib/serviceUrl"), shipped);
  // Guards the comparison above: had the shipped address equalled the run's address, finding it
  // again would not prove that the reset worked.
  EXPECT_NE(shipped, "http://127.0.0.1:4321/");
}

}  // namespace
