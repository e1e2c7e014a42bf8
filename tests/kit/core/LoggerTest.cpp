// The logger's filtering, configuration list and output sharing, on private logger instances.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LoggerTestSupport.h"
#include "engine/log/Debug.h"
#include "kit/core/logger/Logger.h"

namespace LoggerTest {
namespace {

using ::testing::ElementsAre;

// Exercises one private Logger per test, created without loaders, so that nothing but the configs
// a test adds affects it. Messages travel from Log through each active config's type filter and
// category filters to a RecordingOutput, whose lines the tests count or compare. CanDisplayLog
// asks the same question without writing. The logger's own warnings, and whatever its built-in
// output writes, land in the captured engine log. Tests that need several independent loggers
// build them locally instead of using the fixture's.
class LoggerFixture : public ::testing::Test {
 protected:
  ::Engine::ScopedLogCapture engineLog;
  Logger logger{NoLoaders()};
  std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
};

TEST_F(LoggerFixture, RightAfterCreationEverySeverityMayBeDisplayed) {
  // Before a config is added there is no default configuration, and the logger then turns nothing
  // away, not even Severity::None.
  EXPECT_EQ(logger.DefaultOutputConfiguration(), nullptr);
  for (Severity s : {Severity::Info, Severity::Warning, Severity::Error, Severity::None}) {
    Logger::Categories none;
    EXPECT_TRUE(logger.CanDisplayLog(0, s, none));
  }
  EXPECT_TRUE(logger.AutogenerateCategories()) << "no loaders: categories are worked out";
}

TEST_F(LoggerFixture, TypeFilterMasksSeverities) {
  struct Case {
    Severity mask;
    Severity severity;
    bool written;
  };
  // A message passes when its severity shares a bit with the mask. The value 8 has no bit in
  // common with Error, so that message is dropped.
  const Case cases[] = {
      {DefaultSeverityMask, Severity::Info, true},  {DefaultSeverityMask, Severity::Error, true},
      {Severity::Warning | Severity::Error, Severity::Info, false},
      {Severity::Warning | Severity::Error, Severity::Warning, true},
      {Severity::Info, Severity::Error, false},     {Severity::None, Severity::Info, false},
      {static_cast<Severity>(8), Severity::Error, false},
  };
  for (const auto& c : cases) {
    // A fresh logger per case is needed because MakeConfig uses one output type name: on a shared
    // logger, later configs would write to the first case's recorder.
    Logger own(NoLoaders());
    auto recorder = std::make_shared<RecordingOutput>();
    own.AddConfig(MakeConfig(recorder, c.mask));
    own.Log("m", 0, c.severity);
    EXPECT_EQ(recorder->Count(), c.written ? 1u : 0u) << "mask " << Bits(c.mask) << " severity " << Bits(c.severity);
  }
}

TEST_F(LoggerFixture, SeverityFilterFromFlags) {
  // The flags stand for info, warning and error, in that order.
  EXPECT_EQ(CategoryConfig::EvaluateSeverityFilter(true, false, true), Severity::Info | Severity::Error);
  EXPECT_EQ(CategoryConfig::EvaluateSeverityFilter({false, true, false}), Severity::Warning);
  EXPECT_EQ(CategoryConfig::EvaluateSeverityFilter(false, false, false), Severity::None);
}

TEST_F(LoggerFixture, MostSpecificCategoryDecidesWithItsPriority) {
  // The third value of a category is the lowest priority it accepts, so "Game.Enemy.Attack" takes
  // 5 but not 4.
  logger.AddConfig(MakeConfig(output, DefaultSeverityMask,
                              std::vector<CategoryConfig>{{"Game", Severity::Error},
                                                          {"Game.Enemy", DefaultSeverityMask},
                                                          {"Game.Enemy.Attack", DefaultSeverityMask, 5}}));
  struct Case {
    CallSite site;
    Severity severity;
    std::uint32_t priority;
    bool written;
  };
  // The deepest matching category decides alone. A warning from Game.Enemy.Run passes through
  // "Game.Enemy" although "Game" accepts only errors, while one from Game.Player.Run finds just
  // "Game" and is dropped. Names are compared by whole segments, so "Games" does not match "Game",
  // and a site with no match or no path is left to the type filter.
  const Case cases[] = {
      {CallSite::Explicit("Game", "Enemy", "Run"), Severity::Warning, 0, true},
      {CallSite::Explicit("Game", "Player", "Run"), Severity::Warning, 0, false},
      {CallSite::Explicit("Game", "Player", "Run"), Severity::Error, 0, true},
      {CallSite::Explicit("Other", "Player", "Run"), Severity::Info, 0, true},
      {CallSite::Explicit("Game", "Enemy", "Attack"), Severity::Info, 4, false},
      {CallSite::Explicit("Game", "Enemy", "Attack"), Severity::Info, 5, true},
      {CallSite::Explicit("Games", "Enemy", "Run"), Severity::Info, 0, true},
      {CallSite::None(), Severity::Info, 0, true},
  };
  for (const auto& c : cases) {
    // The cases share one recorder, so each is judged by the growth of its count.
    const auto before = output->Count();
    logger.Log("m", c.priority, c.severity, c.site);
    const auto path = c.site.Resolve();
    EXPECT_EQ(output->Count() - before, c.written ? 1u : 0u) << path.nameSpace << "." << path.type << "." << path.method;
  }
}

TEST_F(LoggerFixture, TypeWithoutNamespaceIsMatchedOnlyByItsName) {
  const CallSite site = CallSite::Explicit("", "Enemy", "Attack");
  // Each category blocks whatever it matches, so an empty recorder means a match. For a type
  // without a namespace only "Enemy" matches, neither the bare method name nor the type and method
  // together.
  for (const char* category : {"Enemy.Attack", "Attack", "Enemy"}) {
    Logger own(NoLoaders());
    auto recorder = std::make_shared<RecordingOutput>();
    own.AddConfig(MakeConfig(recorder, DefaultSeverityMask, std::vector<CategoryConfig>{{category, Severity::None}}));
    own.Log("m", 0, Severity::Info, site);
    EXPECT_EQ(recorder->Count(), std::string_view(category) == "Enemy" ? 0u : 1u) << category;
  }
}

TEST_F(LoggerFixture, EqualDepthMatchesAreDecidedByListOrder) {
  // Both categories have two segments. "A.Y" stands first in the config and so decides, even
  // though the message lists "A.X" first: the warning is refused and the error passes.
  auto config = MakeConfig(output, DefaultSeverityMask,
                           std::vector<CategoryConfig>{{"A.Y", Severity::Error}, {"A.X", DefaultSeverityMask}});
  logger.AddConfig(config);
  Logger::Categories both = std::vector<std::string>{"A.X", "A.Y"};
  // This overload asks about one configuration instead of all active ones.
  EXPECT_FALSE(logger.CanDisplayLog(config.get(), 0, Severity::Warning, both));
  EXPECT_TRUE(logger.CanDisplayLog(config.get(), 0, Severity::Error, both));
}

TEST_F(LoggerFixture, AbsentCategoriesAreFilledFromTheCallSite) {
  logger.AddConfig(MakeConfig(output, DefaultSeverityMask, std::vector<CategoryConfig>{{"Nothing"}}));
  // Starts out empty and is passed by reference, so that CanDisplayLog can fill it in.
  Logger::Categories categories;
  EXPECT_TRUE(logger.CanDisplayLog(0, Severity::Info, categories, CallSite::Explicit("A.B", "Type", "Method")));
  ASSERT_TRUE(categories);
  // The path is listed from the outermost namespace down to the method, one entry per level.
  EXPECT_THAT(*categories, ElementsAre("A", "A.B", "A.B.Type", "A.B.Type.Method"));
}

TEST_F(LoggerFixture, WithoutAutogeneratedCategoriesFiltersByCategoryDoNotApply) {
  // This category would block the message if its call site were turned into categories. With that
  // switched off and no categories passed in, only the type filter is left.
  logger.AddConfig(MakeConfig(output, DefaultSeverityMask, std::vector<CategoryConfig>{{"Game", Severity::None}}));
  logger.SetAutogenerateCategories(false);
  logger.Log("m", 0, Severity::Info, CallSite::Explicit("Game", "Enemy", "Run"));
  EXPECT_EQ(output->Count(), 1u);
}

TEST_F(LoggerFixture, CategoriesAreSortedDeepestFirstAndDeduplicatedWithAWarning) {
  // Six entries shrink to four. Sorting goes by number of segments and keeps the config's order
  // among equals, so "Game.Boss" stays ahead of "Game.Enemy".
  logger.AddConfig(MakeConfig(output, DefaultSeverityMask,
                              std::vector<CategoryConfig>{{"Game", Severity::Error},
                                                          {"Game.Enemy.Attack"},
                                                          {"Game.Boss"},
                                                          {"Game", Severity::Info},
                                                          {"Game.Boss", Severity::None},
                                                          {"Game.Enemy"}}));
  const auto entries = logger.OutputConfigurations();
  ASSERT_EQ(entries.size(), 1u);
  std::vector<std::string> order;
  for (const auto& c : entries[0]->sortedCategories) order.push_back(c.category);
  EXPECT_THAT(order, ElementsAre("Game.Enemy.Attack", "Game.Boss", "Game.Enemy", "Game"));
  EXPECT_EQ(entries[0]->sortedCategories[1].logTypeFilter, DefaultSeverityMask) << "first of each text kept";
  // "Game" keeps the Error filter of its first entry; the later Info one is discarded.
  EXPECT_EQ(entries[0]->sortedCategories[3].logTypeFilter, Severity::Error);
  // The duplicates are named in sorted order, deepest first, and share a single warning.
  EXPECT_THAT(engineLog->Messages(::Engine::LogType::Warning),
              ElementsAre("Output config 'LoggerTest.TestConfig' contains duplicate categories:\nGame.Boss\nGame\n"
                          "First found category will be used and duplicates will be removed. Remove duplicates from "
                          "config to get rid of this warning."));
}

TEST_F(LoggerFixture, BuiltInOutputStepsAsideWhileADisablingConfigIsActive) {
  // Kept so that the entry which comes back at the end can be compared by identity.
  const auto builtIn = logger.OutputConfigurations().at(0);
  auto first = MakeConfig(output);
  auto second = MakeConfig(output);
  auto keeping = MakeConfig(output);
  keeping->disableBuiltInOutput = false;

  logger.AddConfig(keeping);
  // The built-in entry and the keeping config stand side by side.
  EXPECT_EQ(logger.OutputConfigurations().size(), 2u);
  EXPECT_EQ(logger.DefaultOutputConfiguration(), builtIn);
  logger.AddConfig(first);
  logger.AddConfig(second);
  EXPECT_EQ(logger.OutputConfigurations().size(), 3u) << "built-in removed";
  // The default passes over the keeping config, although that was added earlier, and settles on
  // the first one that disables the built-in output.
  EXPECT_EQ(logger.DefaultOutputConfiguration()->config, first);
  // The built-in output may return only when the last disabling config has gone, so removing one
  // of two must not bring it back.
  logger.RemoveConfig(first);
  EXPECT_EQ(logger.OutputConfigurations().size(), 2u) << "another disabling config remains";
  EXPECT_EQ(logger.DefaultOutputConfiguration()->config, second);
  logger.RemoveConfig(second);
  const auto entries = logger.OutputConfigurations();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.back(), builtIn) << "built-in appended again";
  EXPECT_EQ(logger.DefaultOutputConfiguration(), builtIn);

  // Shows that the restored entry really writes again and is not merely listed.
  logger.Log("to engine", 0, Severity::Error);
  EXPECT_TRUE(engineLog->Contains(::Engine::LogType::Error, "to engine"));
}

TEST_F(LoggerFixture, AddingTheSameConfigTwiceKeepsOneEntryAndWarnsOnce) {
  auto config = MakeConfig(output);
  // Leaves the built-in output in place, so the expected two entries are that one and this config.
  config->disableBuiltInOutput = false;
  logger.AddConfig(config);
  logger.AddConfig(config);
  EXPECT_EQ(logger.OutputConfigurations().size(), 2u);
  EXPECT_THAT(engineLog->Messages(::Engine::LogType::Warning), ElementsAre("You are trying to load already loaded config."));
}

TEST_F(LoggerFixture, ConfigsOfOneOutputClassShareTheOutputWithTheirOwnFilters) {
  int created = 0;
  // The factory counts its calls, which shows that the second config reuses the output made for
  // the first.
  const LoggerOutputType shared("Tests.Shared", [&] {
    ++created;
    return output;
  });
  auto all = MakeConfig(output);
  auto errorsOnly = MakeConfig(output, Severity::Error);
  all->outputType = errorsOnly->outputType = shared;
  logger.AddConfig(all);
  logger.AddConfig(errorsOnly);
  EXPECT_EQ(created, 1);
  logger.Log("warn", 0, Severity::Warning);
  logger.Log("fail", 0, Severity::Error);
  // The warning passes one config and the error passes both, so the shared output receives three
  // lines.
  EXPECT_THAT(output->Texts(), ElementsAre("warn", "fail", "fail"));
}

TEST_F(LoggerFixture, BuilderRunsOncePerAcceptingOutputOnly) {
  auto other = std::make_shared<RecordingOutput>();
  auto second = MakeConfig(other, Severity::Error);
  // Without its own type name this config would share the first recorder, and the other one would
  // stay empty.
  second->outputType = RecorderType(other, "Tests.Other");
  logger.AddConfig(MakeConfig(output, Severity::Warning | Severity::Error));
  logger.AddConfig(second);
  int calls = 0;
  const auto builder = [&] {
    ++calls;
    return std::string("built");
  };
  logger.Log(builder, 0, Severity::Info);
  EXPECT_EQ(calls, 0);
  logger.Log(builder, 0, Severity::Warning);
  EXPECT_EQ(calls, 1);
  logger.Log(builder, 0, Severity::Error);
  // The error is accepted by both outputs and the text is built anew for each, so the count goes
  // from 1 to 3.
  EXPECT_EQ(calls, 3);
  EXPECT_THAT(other->Texts(), ElementsAre("built"));
}

TEST_F(LoggerFixture, ConfigNamingNoCreatableOutputIsNotKept) {
  auto config = MakeConfig(output);
  // An unknown name yields an empty output type rather than an exception; the config is turned
  // away later, in AddConfig.
  config->outputType = LoggerOutputType::FromName("Tamrel.FilteredLogger.NoSuchOutput");
  logger.AddConfig(config);
  // The rejected config asks to disable the built-in output, yet that output must stay, or nothing
  // would be left to write to.
  EXPECT_EQ(logger.OutputConfigurations().size(), 1u);
  EXPECT_TRUE(engineLog->Contains(::Engine::LogType::Warning, "names no output that can be created"));
}

TEST(LoggerOutputTypeTest, ResolvesNamesWithOptionalModule) {
  EXPECT_EQ(LoggerOutputType::FromName("Tamrel.FilteredLogger.EngineOutput").FullName(), "Tamrel.FilteredLogger.EngineOutput");
  // Whatever follows the comma is dropped when the name is resolved.
  EXPECT_EQ(LoggerOutputType::FromName("Tamrel.FilteredLogger.ConsoleOutput, Tamrel.Core").FullName(),
            "Tamrel.FilteredLogger.ConsoleOutput");
  EXPECT_TRUE(LoggerOutputType::FromName("").IsEmpty());
  EXPECT_TRUE(LoggerOutputType::FromName("Nope").IsEmpty());
  // Names with generic arguments are refused with an exception, unlike unknown names, which give
  // an empty type.
  EXPECT_THROW(LoggerOutputType::FromName("Gen`1[[Tamrel.X]]"), std::invalid_argument);
}

}  // namespace
}  // namespace LoggerTest
