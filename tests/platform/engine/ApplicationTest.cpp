// The application facade: URLs refused by open-URL are logged without their secrets.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

namespace {

using EngineTest::TempFolder;
using EngineTest::TestOptions;

TEST(Application, RefusedUrlsAreLoggedWithoutQueryCredentialsOrLineBreaks) {
  TempFolder folder;
  Engine::RunOptions options = TestOptions(folder.path());
  options.openURLWithSystem = true;
  Engine::Runtime runtime(options);
  struct Case {
    const char* url;
    const char* logged;
  };
  const Case cases[] = {
      {"ftp://files.example/f?token=SECRET123&device=abc", "'ftp://files.example/f'"},
      {"javascript://x/alert?token=SECRET123", "'javascript://x/alert'"},
      {"https://user:SECRET123@host.example/p\r\n[error] forged", "'https://host.example/p%0D%0A[error] forged'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Engine::ScopedLogCapture capture;
    Engine::Application::OpenURL(c.url);
    EXPECT_EQ(Engine::Application::openedURLs().back(), c.url);
    const auto warnings = capture->Messages(Engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.logged), std::string::npos) << warnings[0];
    EXPECT_EQ(warnings[0].find("SECRET123"), std::string::npos) << warnings[0];
    EXPECT_EQ(warnings[0].find_first_of("\r\n"), std::string::npos) << warnings[0];
  }
}

}  // namespace
