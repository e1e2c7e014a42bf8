// Records read from the configuration: typed reads with defaults, the weak caches, and live
// updates field by field with their warnings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "kit/core/config/Config.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/config/LoggerConfigNodeSource.h"
#include "kit/core/logger/LoggerConfiguratorOutputLoader.h"

namespace {

using namespace Tamrel::Config;
using ::Engine::LogType;
using ::testing::ElementsAre;
using ::testing::Pair;

// Checks how records are filled from the configuration tree and how they follow later changes to
// it. The sample records list their fields and defaults in ConfigFields, which drives reading,
// updating and writing back. A record is shared for as long as somebody holds it, so the tests
// keep the returned pointer while they patch the tree. Patch changes the tree in memory and,
// through it, the records that accept live updates. The last test follows the same path through
// the logger's own node.
enum class Mode { Off = 0, Fast = 1, Safe = 2 };

// A nested record, used both as a single field and as a list element. The default of 99 for high
// differs from its initialiser 0, so a test can tell a declared default from an untouched member.
struct Limits {
  static constexpr std::string_view TypeName = "Tests.Limits";
  int low = 0;
  int high = 0;
  static auto ConfigFields() { return std::tuple{Field("low", &Limits::low), Field("high", &Limits::high, 99)}; }
};

struct SampleConfigNode : JsonConfigNode {
  static constexpr std::string_view TypeName = "Tests.Config.SampleConfigNode";
  SampleConfigNode() : JsonConfigNode(TypeName) {}

  // The initialisers differ from the defaults in ConfigFields wherever one is declared there, for
  // example 0 against 30 for count. A field that was skipped while reading would show up as the
  // wrong value.
  int count = 0;
  float ratio = 0;
  bool enabled = false;
  std::string name;
  Mode mode = Mode::Off;
  std::vector<std::string> tags;
  std::vector<Limits> ranges;
  std::array<int, 2> pair{};
  std::map<std::string, int> weights;
  Limits limits;
  // Not listed in ConfigFields, so neither a read nor a patch touches it; the tests set it by
  // hand.
  bool live = true;

  bool WantsExternalUpdates() const override { return live; }
  static auto ConfigFields() {
    using N = SampleConfigNode;
    // Fields without a third argument declare no default of their own. The names here are the JSON
    // keys, and a key that matches none of them is unknown.
    return std::tuple{Field("count", &N::count, 30),    Field("ratio", &N::ratio, 0.25f), Field("enabled", &N::enabled, true),
                      Field("name", &N::name, "none"),  Field("mode", &N::mode, Mode::Safe), Field("tags", &N::tags),
                      Field("ranges", &N::ranges),      Field("pair", &N::pair),             Field("weights", &N::weights),
                      Field("limits", &N::limits)};
  }
};

// Shares the key "count" with SampleConfigNode but has another type name. It can therefore be
// requested under the sample's key to provoke the type mismatch.
struct OtherConfigNode : ConfigNode {
  static constexpr std::string_view TypeName = "Tests.Config.OtherConfigNode";
  int count = 0;
  static auto ConfigFields() { return std::tuple{Field("count", &OtherConfigNode::count)}; }
};

// "high" is left out of both ranges and limits so that its default must fill in, and "unknown"
// matches no field.
constexpr const char* kShipped = R"({
  "SampleConfigNode": {"count": 5, "ratio": 0.5, "enabled": false, "name": "shipped", "mode": 1,
                       "tags": ["a", "b"], "ranges": [{"low": 1}], "pair": [1, 2], "weights": {"w": 3},
                       "limits": {"low": 4}, "unknown": 1},
  "nested": {"deeper": {"count": 8}}
})";

class ConfigNodeTest : public ConfigTest::ConfigFixture {
 protected:
  // The file has to exist before the load that reads it.
  void SetUp() override {
    Ship(kShipped);
    config = Load();
  }
  // Works on the live tree directly, without ConfigTools::ApplyPatch, so no patch is stored.
  void Patch(const char* text) { config->Update(*Tamrel::JsonParser::ParseJsonToPropertyTree(text)); }

  std::shared_ptr<Config> config;
};

TEST_F(ConfigNodeTest, ReadsTypedFieldsAndDefaultsWhatIsMissing) {
  // With no key given, the record is looked up under the last part of its type name:
  // "Tests.Config.SampleConfigNode" gives "SampleConfigNode".
  const auto node = config->GetDeserializedPropertyTree<SampleConfigNode>();
  EXPECT_EQ(node->Key(), "SampleConfigNode");
  EXPECT_EQ(node->count, 5);
  EXPECT_FLOAT_EQ(node->ratio, 0.5f);
  EXPECT_FALSE(node->enabled);
  EXPECT_EQ(node->name, "shipped");
  // The file holds the number 1, which is read as the enumerator with that value.
  EXPECT_EQ(node->mode, Mode::Fast);
  EXPECT_THAT(node->tags, ElementsAre("a", "b"));
  ASSERT_EQ(node->ranges.size(), 1u);
  EXPECT_EQ(node->ranges[0].low, 1);
  EXPECT_EQ(node->ranges[0].high, 99) << "list elements get their declared defaults";
  EXPECT_EQ(node->pair, (std::array<int, 2>{1, 2}));
  EXPECT_THAT(node->weights, ElementsAre(Pair("w", 3)));
  EXPECT_EQ(node->limits.low, 4);
  EXPECT_EQ(node->limits.high, 99);
  EXPECT_TRUE(log->Messages(LogType::Warning).empty()) << "unknown keys are ignored when reading";
  EXPECT_EQ(config->GetDeserializedPropertyTree<SampleConfigNode>(), node) << "shared while alive";

  // A slash separates the levels of a nested key.
  const auto nested = config->GetDeserializedPropertyTree<OtherConfigNode>("nested/deeper");
  EXPECT_EQ(nested->count, 8);
}

TEST_F(ConfigNodeTest, MissingKeyDefaultsOnceAndWrongTypeIsAnError) {
  // first stays alive, so the second request is served from the cache. That is why the two
  // pointers are equal and only one warning is logged for two requests.
  const auto first = config->GetDeserializedPropertyTree<SampleConfigNode>("absent");
  const auto again = config->GetDeserializedPropertyTree<SampleConfigNode>("absent");
  EXPECT_EQ(first, again);
  EXPECT_EQ(first->count, 30);
  EXPECT_FLOAT_EQ(first->ratio, 0.25f);
  EXPECT_TRUE(first->enabled);
  EXPECT_EQ(first->name, "none");
  EXPECT_EQ(first->mode, Mode::Safe);
  EXPECT_THAT(log->Messages(LogType::Warning), ElementsAre("Could not find property tree data under absent. Defaulting values!"));

  // sample must stay alive here: the error arises because the cache entry for this key holds a
  // record of another type. The caller still gets a usable record of the type it asked for, read
  // from the same data.
  const auto sample = config->GetDeserializedPropertyTree<SampleConfigNode>();
  const auto other = config->GetDeserializedPropertyTree<OtherConfigNode>("SampleConfigNode");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->count, 5);
  EXPECT_THAT(log->Messages(LogType::Error),
              ElementsAre("Requested property tree as type 'Tests.Config.OtherConfigNode' is incompatible with instance "
                          "cache (type 'Tests.Config.SampleConfigNode'). This error might be caused because an incorrect "
                          "type or property tree key was selected for getting a deserialized property tree from Config."));
}

TEST_F(ConfigNodeTest, LiveUpdateCopiesFieldByFieldWithWarnings) {
  const auto node = config->GetDeserializedPropertyTree<SampleConfigNode>();
  int raised = 0;
  node->UpdatedExternally += [&] {
    ++raised;
    EXPECT_EQ(node->count, 6) << "raised after the values are in";
  };
  log->Clear();
  // Each kind of field has its own rule. In tags, "B" replaces "b" and "c" is appended. The third
  // value for pair does not fit two slots, so even the first two are refused and it stays {1, 2}.
  // The list given for the string name is refused as well.
  Patch(R"({"SampleConfigNode": {"count": 6, "tags": ["a", "B", "c"], "ranges": [{"high": 7}],
            "pair": [0, 0, 3], "weights": {"x": 1}, "limits": {"high": 5}, "bogus": 1, "name": [1]}})");
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(node->count, 6);
  EXPECT_THAT(node->tags, ElementsAre("a", "B", "c")) << "element by element, appending";
  EXPECT_EQ(node->ranges[0].low, 1) << "elements keep the fields the patch does not name";
  EXPECT_EQ(node->ranges[0].high, 7);
  EXPECT_EQ(node->pair, (std::array<int, 2>{1, 2})) << "an array cannot grow";
  // Maps are merged by key: w is kept although the patch does not mention it.
  EXPECT_THAT(node->weights, ElementsAre(Pair("w", 3), Pair("x", 1)));
  EXPECT_EQ(node->limits.low, 4);
  EXPECT_EQ(node->limits.high, 5);
  EXPECT_EQ(node->name, "shipped");
  // The warnings follow the order of the declared fields, name before pair, and the unmatched key
  // comes last, although the patch text lists them otherwise.
  EXPECT_THAT(log->Messages(LogType::Warning),
              ElementsAre("Can't parse target sequential object to IList!",
                          "Dynamic expansion of arrays is not supported through reflection. Array will not be updated!",
                          "Could not find field `bogus` for object of type <Tests.Config.SampleConfigNode>"));
  EXPECT_EQ(Value(*config, "SampleConfigNode/count"), "6") << "the tree has the patch too";
}

TEST_F(ConfigNodeTest, NodeThatDeclinesLiveUpdatesIsLeftAlone) {
  const auto node = config->GetDeserializedPropertyTree<SampleConfigNode>();
  // Cleared after the record was read, so the answer has to be asked for at the time of the
  // update.
  node->live = false;
  int raised = 0;
  node->UpdatedExternally += [&] { ++raised; };
  Patch(R"({"SampleConfigNode": {"count": 6}})");
  EXPECT_EQ(node->count, 5);
  EXPECT_EQ(raised, 0);
  // Only the record is left behind; the tree takes the patch all the same.
  EXPECT_EQ(Value(*config, "SampleConfigNode/count"), "6");
}

TEST_F(ConfigNodeTest, RecordsAreWrittenBackToTheSameTree) {
  const auto node = config->GetDeserializedPropertyTree<SampleConfigNode>();
  SampleConfigNode copy;
  ReadRecord(copy, *WriteRecord(*node));
  // Comparing the JSON text covers all listed fields at once, including those not checked singly
  // below.
  EXPECT_EQ(Tamrel::JsonParser::GetJsonFromPropertyTree(*WriteRecord(copy)),
            Tamrel::JsonParser::GetJsonFromPropertyTree(*WriteRecord(*node)));
  EXPECT_EQ(copy.tags, node->tags);
  // The source file never held this 99. It came from the default, was written out with the record
  // and read back.
  EXPECT_EQ(copy.ranges[0].high, 99);
}

TEST_F(ConfigNodeTest, LoggerNodeComesFromTheConfigurationAndFollowsPatches) {
  using Tamrel::FilteredLogger::LoggerConfiguratorOutputLoader;
  using Tamrel::FilteredLogger::Severity;
  // Both build kinds get the same filter, so the result does not depend on how the tests were
  // built.
  Ship(R"({"LoggerConfiguratorConfigNode": {"devBuildFilterSettings": {"typeFilter": 4},
           "releaseBuildFilterSettings": {"typeFilter": 4}, "customCategories": [{"category": "Tamrel.Config"}]}})");
  // Replaces the configuration that SetUp loaded from kShipped.
  config = Load();
  ConnectLoggerConfigurator();
  LoggerConfiguratorOutputLoader loader;
  const auto loaded = loader.Load();
  // The node source is static and would carry over into later tests. Clearing it does not detach
  // the node already loaded, which still follows the patch below.
  LoggerConfiguratorOutputLoader::SetNodeSource({});
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->TypeFilter(), Severity::Error);
  ASSERT_EQ(loaded->Categories()->size(), 1u);
  int changes = 0;
  // Adds one only if both arguments are the loaded object itself, which shows that the update
  // happens in place and not by swapping in a new object.
  loader.LoggerOutputConfigChangedFrom += [&](auto now, auto before) { changes += now == loaded && before == loaded; };

  Patch(R"({"LoggerConfiguratorConfigNode": {"devBuildFilterSettings": {"typeFilter": 6},
           "releaseBuildFilterSettings": {"typeFilter": 6}, "customCategories": [{"category": "A"}, {"category": "B"}]}})");
  EXPECT_EQ(changes, 1);
  // 6 is the 4 of Severity::Error combined with Severity::Warning.
  EXPECT_EQ(loaded->TypeFilter(), Severity::Warning | Severity::Error);
  EXPECT_EQ(loaded->Categories()->size(), 2u) << "the merged list is built again";
}

}  // namespace
