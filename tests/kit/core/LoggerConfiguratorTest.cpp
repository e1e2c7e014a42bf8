// The configuration node and its loader: defaults, merged categories, start-up and live updates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "kit/core/logger/Logger.h"
#include "kit/core/logger/LoggerConfiguratorOutputLoader.h"
#include "kit/core/logger/LoggerOutputInitializer.h"

namespace {

using namespace Tamrel::FilteredLogger;
using ::testing::ElementsAre;

// Supplies the logger with a configuration node made by the test and watches the result in the
// captured engine log. SetUp registers the node as the loader's source, and a Logger constructed
// afterwards picks it up in place of its built-in output. Tests change the shared node and call
// UpdatedExternally to have a living logger read it again. Separate tests cover the node's own
// defaults and a logger whose loader cannot be created.
class LoggerConfiguratorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The node this build would use, with the release defaults.
#ifdef NDEBUG
    node->releaseBuildFilterSettings = BuildFilterSettings(Severity::Warning | Severity::Error);
#else
    // A development build reads the dev settings, whose default lets every severity through.
    // Copying the release settings gives both kinds of build the same expectations.
    node->devBuildFilterSettings = node->releaseBuildFilterSettings;
#endif
    // This must happen before a test constructs its Logger, which loads the node while starting
    // up.
    LoggerConfiguratorOutputLoader::SetNodeSource([this] { return node; });
  }
  // The registered lambda holds this fixture's pointer, so it has to be dropped before the fixture
  // is destroyed.
  void TearDown() override { LoggerConfiguratorOutputLoader::SetNodeSource({}); }

  std::shared_ptr<LoggerConfiguratorConfigNode> node = std::make_shared<LoggerConfiguratorConfigNode>();
  ::Engine::ScopedLogCapture engineLog;
};

TEST(LoggerConfiguratorConfigNodeTest, DefaultsAndMergedCategories) {
  LoggerConfiguratorConfigNode node;
  EXPECT_EQ(node.releaseBuildFilterSettings.typeFilter, Severity::Warning | Severity::Error);
  EXPECT_EQ(node.devBuildFilterSettings.typeFilter, DefaultSeverityMask);
  EXPECT_EQ(node.editorFilterSettings.typeFilter, DefaultSeverityMask);
  EXPECT_EQ(node.devBuildFilterSettings.outputType, "Tamrel.FilteredLogger.EngineOutput");
  EXPECT_TRUE(node.devBuildFilterSettings.autogenerateCategories);
  EXPECT_EQ(node.predefinedCategories.name, "Predefined Categories");
  EXPECT_TRUE(node.predefinedCategories.disableCategoriesChanges);
  EXPECT_EQ(CategoryGroup{}.name, "New Group");
  EXPECT_TRUE(node.DisableBuiltInOutput());
  EXPECT_EQ(node.OutputProviderType().FullName(), "Tamrel.FilteredLogger.EngineOutput");

  node.predefinedCategories.categories = {{"P"}};
  node.customCategories = {{"C"}};
  // Categories merge in a fixed order: predefined, custom, then each group in turn, which gives P,
  // C, G1, G2, G3.
  node.groupedCategories = {CategoryGroup{false, false, "g1", {{"G1"}}}, CategoryGroup{false, false, "g2", {{"G2"}, {"G3"}}}};
  std::vector<std::string> names;
  for (const auto& c : *node.Categories()) names.push_back(c.category);
  EXPECT_THAT(names, ElementsAre("P", "C", "G1", "G2", "G3"));
  node.customCategories.clear();
  EXPECT_EQ(node.Categories()->size(), 5u) << "built once, then kept";
}

TEST_F(LoggerConfiguratorFixture, ReleaseDefaultsShowOnlyWarningsAndErrorsInTheEngineLog) {
  Logger logger;
  // Constructing the logger is enough to run the loader; nothing has been logged at this point.
  EXPECT_EQ(LoggerConfiguratorOutputLoader::LoadedNode(), node);
  ASSERT_EQ(logger.OutputConfigurations().size(), 1u) << "the node replaces the built-in output";
  EXPECT_TRUE(logger.AutogenerateCategories());
  logger.Log("info", 0, Severity::Info);
  logger.Log("warning", 0, Severity::Warning);
  logger.Log("error", 0, Severity::Error);
  EXPECT_TRUE(engineLog->Messages(::Engine::LogType::Log).empty());
  EXPECT_THAT(engineLog->Messages(::Engine::LogType::Warning), ElementsAre("warning"));
  EXPECT_THAT(engineLog->Messages(::Engine::LogType::Error), ElementsAre("error"));
}

TEST_F(LoggerConfiguratorFixture, ExternalUpdateMakesTheLoggerReadTheNodeAgain) {
  Logger logger;
  // Dropped, since the filter still accepts only warnings and errors. That is why "after" stands
  // alone in the check further down.
  logger.Log("before", 0, Severity::Info);
#ifdef NDEBUG
  node->releaseBuildFilterSettings.typeFilter = DefaultSeverityMask;
  node->releaseBuildFilterSettings.autogenerateCategories = false;
#else
  node->devBuildFilterSettings.typeFilter = DefaultSeverityMask;
  node->devBuildFilterSettings.autogenerateCategories = false;
#endif
  // Changes the node in place and then announces it; the logger is neither rebuilt nor given the
  // config again.
  node->UpdatedExternally();
  logger.Log("after", 0, Severity::Info);
  EXPECT_THAT(engineLog->Messages(::Engine::LogType::Log), ElementsAre("after"));
  // The node's entry is replaced by the update, not added a second time.
  EXPECT_EQ(logger.OutputConfigurations().size(), 1u);
  EXPECT_FALSE(logger.AutogenerateCategories());
}

TEST(LoggerStartUpTest, LoadersThatCannotBeCreatedAreSkipped) {
  ::Engine::ScopedLogCapture engineLog;
  // The factory throws instead of returning a loader, and the Logger constructor must swallow
  // that.
  const std::vector<Logger::LoaderFactory> loaders{
      []() -> std::unique_ptr<ILoggerOutputConfigLoader> { throw std::runtime_error("cannot"); }};
  Logger logger(loaders);
  // With no loader to supply a configuration, the remaining entry is the built-in output.
  EXPECT_EQ(logger.OutputConfigurations().size(), 1u);
  EXPECT_TRUE(logger.AutogenerateCategories()) << "no loaders left";
  EXPECT_TRUE(engineLog->Entries().empty());
}

}  // namespace
