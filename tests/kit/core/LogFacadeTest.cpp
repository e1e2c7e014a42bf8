// The static facade: every form reaches the outputs with exactly the caller's text, lazily, and
// categories of kit code come from its folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LoggerTestSupport.h"
#include "engine/log/Debug.h"
#include "kit/core/logger/ConsoleOutput.h"
#include "kit/core/logger/EngineOutput.h"
#include "kit/core/logger/Log.h"
#include "kit/core/logger/LogEvents.h"
#include "kit/core/utility/FontUtility.h"

namespace LoggerTest {
namespace {

using ::testing::ElementsAre;
using Tamrel::Log;

// Routes the facade's logger to a recorder for the test's lifetime.
class LogFacadeFixture : public ::testing::Test {
 protected:
  // The facade is static, so a config added here stays active across tests until TearDown removes
  // it.
  void SetUp() override { Log::AddConfig(config); }
  void TearDown() override { Log::RemoveConfig(config); }

  std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
  // Members are initialised in declaration order, so output has to stay above config, which is
  // built from it.
  std::shared_ptr<TestConfig> config = MakeConfig(output);
};

struct Point {
  int x, y;
};

}  // namespace
}  // namespace LoggerTest

// A specialization of fmt's template cannot be written inside LoggerTest, so that namespace is
// closed here and reopened below. Parsing of the format spec is inherited from the string_view
// formatter.
template <>
struct fmt::formatter<LoggerTest::Point> : fmt::formatter<std::string_view> {
  auto format(const LoggerTest::Point& p, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "({}, {})", p.x, p.y);
  }
};

namespace LoggerTest {
namespace {

TEST_F(LogFacadeFixture, EveryFormWritesExactlyTheMessage) {
  const ::Engine::Object* const noContext = nullptr;
  const std::uint32_t priority = 3;
  Log::Info("ZelSDK :: plain");
  Log::Warning(std::string("[CP] string"), priority);
  Log::Error(Point{1, 2}, noContext);
  // A callable is accepted in place of text and its result becomes the message.
  Log::Info([] { return std::string("built"); }, priority, noContext);
  Log::InfoFormat("{0} of {1}", 3, 7);
  Log::WarningFormat(priority, "[quib] {0}", "x");
  Log::ErrorFormat(priority, noContext, "{0}{1}{2}", 'a', 'b', 'c');
  // The argument store is a temporary that ends with this statement, so the text has to be
  // finished inside the call.
  Log::InfoFormat(noContext, "{3}{2}{1}{0}", fmt::make_format_args(1, 2, 3, 4));
  // Inserted text is not scanned again: the argument "{1}" lands in the output as it is.
  Log::InfoFormat("{0} kept", std::string_view("{1}"));
  Tamrel::LogEvents::Warning("from event");
  EXPECT_THAT(output->Texts(), ElementsAre("ZelSDK :: plain", "[CP] string", "(1, 2)", "built", "3 of 7", "[quib] x", "abc",
                                           "4321", "{1} kept", "from event"));
  const auto lines = output->Lines();
  // Indexes follow the order of the calls above: 1 is the string warning, 6 the "abc" error and 9
  // the event, which was given no priority and so carries 0.
  EXPECT_EQ(lines[1].priority, 3u);
  EXPECT_EQ(lines[1].severity, Severity::Warning);
  EXPECT_EQ(lines[6].severity, Severity::Error);
  EXPECT_EQ(lines[9].priority, 0u);
}

TEST_F(LogFacadeFixture, RejectedCallsBuildNothing) {
  // SetUp has already added this config, so it is removed and added again to make the changed
  // filter count.
  config->typeFilter = Severity::Error;
  Log::RemoveConfig(config);
  Log::AddConfig(config);
  int built = 0;
  Log::Info([&] {
    ++built;
    return std::string("never");
  });
  // The ready-made argument form has to be turned away as well, which the output count below
  // confirms.
  Log::WarningFormat("{0}", fmt::make_format_args(built));
  EXPECT_EQ(built, 0);
  EXPECT_EQ(output->Count(), 0u);
  EXPECT_FALSE(Log::CanDisplayLog(Severity::Info));
  EXPECT_TRUE(Log::CanDisplayLog(Severity::Error));
  EXPECT_FALSE(Log::CanDisplayLog(config.get(), Severity::Warning));
  // This config never reaches AddConfig, so the query naming it has no active entry to filter by.
  const TestConfig inactive;
  EXPECT_TRUE(Log::CanDisplayLog(&inactive, Severity::Warning)) << "a configuration that is not active passes";
}

TEST_F(LogFacadeFixture, KitCodeIsCategorisedByItsFolder) {
  // The config's type filter lets warnings through, so only these two categories can stop them. If
  // a category were not worked out from the folder or file, its warning would show up in the
  // output.
  config->categories = std::vector<CategoryConfig>{{"Tamrel.Utility.FontUtility", Severity::Error},
                                                   {"LogFacadeTest", Severity::Error}};
  Log::RemoveConfig(config);
  Log::AddConfig(config);
  // No loader supplies a configuration in tests, so the facade does not work categories out yet.
  const bool autogenerate = Log::AutogenerateCategories();
  Log::SetAutogenerateCategories(true);
  // The font covers only "a" and "b", so the "c" in "abc" is what makes ValidateText warn.
  const auto ascii = Tamrel::Utility::Font::FromCharacters("ascii", {U'a', U'b'});
  Tamrel::Utility::FontUtility::SetDefaultFont(ascii);
  Tamrel::Utility::FontUtility::ValidateText(ascii, "abc");  // warns from kit/core/utility
  Log::Warning("from this file");
  Log::Error("error from this file");
  EXPECT_THAT(output->Texts(), ElementsAre("error from this file"));
  // The default font and the category switch are static state, so both are put back for the tests
  // that follow.
  Tamrel::Utility::FontUtility::SetDefaultFont(nullptr);
  Log::SetAutogenerateCategories(autogenerate);
}

TEST(EngineOutputTest, SeverityPicksTheEngineLevel) {
  ::Engine::ScopedLogCapture capture;
  Tamrel::FilteredLogger::EngineOutput engine;
  engine.Log("i", 0, Severity::Info);
  engine.Log("w", 0, Severity::Warning);
  engine.Log("e", 0, Severity::Error, nullptr);
  // Severity::All is not a single level, and its text must appear under none of the three engine
  // levels checked below.
  engine.Log("none", 0, Severity::All);
  EXPECT_THAT(capture->Messages(::Engine::LogType::Log), ElementsAre("i"));
  EXPECT_THAT(capture->Messages(::Engine::LogType::Warning), ElementsAre("w"));
  EXPECT_THAT(capture->Messages(::Engine::LogType::Error), ElementsAre("e"));
}

TEST(ConsoleOutputTest, WritesOneUnmarkedLinePerMessage) {
  Tamrel::FilteredLogger::ConsoleOutput console;
  ::testing::internal::CaptureStdout();
  console.Log("first", 0, Severity::Info);
  console.Log("second", 9, Severity::Error, nullptr);
  // Severity::None suppresses the line altogether, while the priority 9 and the error severity
  // above leave no trace in the text.
  console.Log("dropped", 0, Severity::None);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "first\nsecond\n");
}

}  // namespace
}  // namespace LoggerTest
