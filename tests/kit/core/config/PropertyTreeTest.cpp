// The configuration tree: members, paths, the update merge and its events, JSON in and out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "kit/core/config/ConfigTools.h"
#include "kit/core/config/JsonParser.h"

namespace {

using Tamrel::JsonParser;
using Tamrel::PropertyTree;
using Tamrel::Serialization::Json::JsonObjectType;
using ::testing::ElementsAre;

// The returned tree is shared, so a test either keeps the pointer or uses the tree within one full
// expression, as *Parse(...) does for patches; the temporary lives until that expression ends.
std::shared_ptr<PropertyTree> Parse(const std::string& text) { return JsonParser::ParseJsonToPropertyTree(text); }
std::string Json(const PropertyTree& tree) { return JsonParser::GetJsonFromPropertyTree(tree); }

TEST(PropertyTreeTest, KeysAreUniqueAcrossMembersAndPathsReachNestedTrees) {
  const auto tree = Parse(R"({"a":{"b":{"c":"deep"}},"list":[1]})");
  EXPECT_EQ(tree->FindProperty("a/b/c")->Value(), "deep");
  EXPECT_EQ(tree->FindPropertyTree("a/b"), tree->GetPropertyTree("a")->GetPropertyTree("b"));
  // A missing step in the middle of a path ends the search with null.
  EXPECT_EQ(tree->FindProperty("a/x/c"), nullptr);
  // Keys are unique across kinds: "a" already names a sub-tree and "list" a container, so neither
  // a property nor another tree may take them.
  EXPECT_FALSE(tree->AddProperty("a", "shadow")) << "a key holds one member";
  EXPECT_FALSE(tree->AddPropertyTree("list", std::make_shared<PropertyTree>()));
  EXPECT_TRUE(tree->GetContainer("list")->HasSequentialLayout());
  // The first call finds no "n" and returns true; the second, with an equal value, returns false.
  EXPECT_TRUE(tree->AddOrUpdateProperty("n", std::make_shared<Tamrel::Serialization::Json::JsonProperty>("1")));
  EXPECT_FALSE(tree->AddOrUpdateProperty("n", std::make_shared<Tamrel::Serialization::Json::JsonProperty>("1")));
}

TEST(PropertyTreeTest, ChangeEventsFireOnlyAfterTheWholeUpdateIsIn) {
  const auto tree = Parse(R"({"a":"1","sub":{"b":"2"},"same":"s"})");
  const auto a = tree->GetProperty("a");
  const auto b = tree->FindProperty("sub/b");
  std::vector<std::string> seen;
  // Both values are recorded whichever event fired, so an event raised in the middle of the merge
  // would show up as a half-updated pair such as "b:1,20", or with the ",updating" suffix.
  const auto snapshot = [&](const std::string& who) {
    seen.push_back(who + ":" + a->Value() + "," + b->Value() + (tree->IsUpdating() ? ",updating" : ""));
  };
  a->Cell().Changed += [&](const std::string&) { snapshot("a"); };
  b->Cell().Changed += [&](const std::string&) { snapshot("b"); };
  tree->GetProperty("same")->Cell().Changed += [&](const std::string&) { snapshot("same"); };
  tree->GetPropertyTree("sub")->ObjectChanged += [&] { snapshot("sub"); };
  tree->ObjectChanged += [&] { snapshot("root"); };

  tree->Update(*Parse(R"({"sub":{"b":"20"},"a":"10","same":"s"})"));
  // Changed properties report first, then the trees from the inside out, so the root comes last.
  EXPECT_THAT(seen, ElementsAre("b:10,20", "a:10,20", "sub:10,20", "root:10,20"))
      << "unchanged values raise nothing; every listener sees the final state";
}

TEST(PropertyTreeTest, UpdateReplacesSubTreeOnlyWithNull) {
  struct Case {
    const char* patch;
    const char* expectedJson;
    bool warns;
  };
  // Each row patches {"node":{"x":1},"keep":1}. Null replaces the node sub-tree, while text or a
  // number leaves it alone and warns. An object may replace the plain property "keep" without a
  // warning, and an object over an object merges, so x stays beside z.
  const Case cases[] = {
      {R"({"node":null})", R"({"keep":1,"node":null})", false},
      {R"({"node":"text"})", R"({"keep":1,"node":{"x":1}})", true},
      {R"({"node":5})", R"({"keep":1,"node":{"x":1}})", true},
      {R"({"keep":{"y":2}})", R"({"node":{"x":1},"keep":{"y":2}})", false},
      {R"({"node":{"z":[1,2]}})", R"({"keep":1,"node":{"x":1,"z":[1,2]}})", false},
  };
  for (const auto& c : cases) {
    ::Engine::ScopedLogCapture log;
    // Update changes the tree in place, so each row needs its own.
    const auto tree = Parse(R"({"node":{"x":1},"keep":1})");
    tree->Update(*Parse(c.patch));
    EXPECT_EQ(Json(*tree), c.expectedJson) << c.patch;
    EXPECT_EQ(log->Contains(::Engine::LogType::Warning,
                            "The change from PropertyTree to Property is not supported for values other than 'null'!"),
              c.warns)
        << c.patch;
  }
}

TEST(JsonParserTest, KeepsKindsAndRoundTrips) {
  // The value of "u" is the largest unsigned 64-bit integer; a double could not hold it exactly.
  const std::string text = R"({"s":"x","n":1.50,"i":-7,"u":18446744073709551615,"b":true,"z":null,"list":[1,{"k":"v"},[2],"t"],"o":{}})";
  const auto tree = Parse(text);
  const auto kind = [&](const char* key) { return tree->GetProperty(key)->ObjectType(); };
  EXPECT_EQ(kind("s"), JsonObjectType::String);
  EXPECT_TRUE(tree->GetProperty("s")->EnquoteValue());
  EXPECT_EQ(kind("n"), JsonObjectType::Number);
  EXPECT_EQ(tree->GetProperty("n")->Value(), "1.50") << "number text kept as written";
  EXPECT_EQ(kind("b"), JsonObjectType::Boolean);
  EXPECT_EQ(kind("z"), JsonObjectType::Null);
  // A null is a property whose text is "null"; being unquoted sets it apart from a string with the
  // same text.
  EXPECT_EQ(tree->GetProperty("z")->Value(), "null");
  EXPECT_FALSE(tree->GetProperty("z")->EnquoteValue());
  const auto list = tree->GetContainer("list");
  // List elements are keyed by their index as text, which lets a path such as "1/k" pass through
  // an array.
  EXPECT_EQ(list->GetProperty("0")->Value(), "1");
  EXPECT_EQ(list->FindProperty("1/k")->Value(), "v");
  EXPECT_EQ(list->GetContainer("2")->GetProperty("0")->Value(), "2");

  const std::string written = Json(*tree);
  // The output is not the input text: 1.50 becomes 1.5, and the list moves behind "o". Stability
  // is therefore checked on a second round, from the written text.
  EXPECT_EQ(written, R"({"s":"x","n":1.5,"i":-7,"u":18446744073709551615,"b":true,"z":null,"o":{},"list":[1,{"k":"v"},[2],"t"]})");
  EXPECT_EQ(Json(*Parse(written)), written);
}

TEST(JsonParserTest, InvalidTextGivesAnEmptyTreeAndAnError) {
  // One bracket pair more than the limit: with a limit of 3 this would be "[[[[]]]]".
  const std::string deep = std::string(JsonParser::MaximumDepth + 1, '[') + std::string(JsonParser::MaximumDepth + 1, ']');
  const std::string deepObject = "{\"a\":" + deep + "}";
  // The root must be one complete object in valid UTF-8, a rule that the byte 0xFF breaks.
  for (const std::string& text : {std::string(), std::string("[1]"), std::string("5"), std::string("{"),
                                  std::string(R"({"a":1} {"b":2})"), std::string("{\"a\":\"\xff\"}"), deepObject}) {
    ::Engine::ScopedLogCapture log;
    EXPECT_TRUE(Parse(text)->IsEmpty()) << text.substr(0, 40);
    // Exactly one error: a failed parse is neither silent nor reported twice.
    EXPECT_EQ(log->Messages(::Engine::LogType::Error).size(), 1u) << text.substr(0, 40);
  }
}

TEST(ThreeWayMergeTest, RestoresWhatStoodBeforeOrNull) {
  const auto patch = Parse(R"({"x":"p","sub":{"y":"p","fresh":"p"},"gone":{"q":1},"node":null})");
  const auto previous = Parse(R"({"x":"before","sub":{"y":"before"}})");
  const auto current = Parse(R"({"x":"now","sub":{"y":"now","fresh":"now"},"node":{"keep":true}})");
  const auto counter = Tamrel::Config::ConfigTools::ThreeWayMerge(*patch, previous.get(), current.get());
  // x and sub/y stood in the previous tree and take its values. sub/fresh and node stood only in
  // the current tree and take theirs. gone stood in neither, so its counter value is null.
  EXPECT_EQ(Json(*counter), R"({"gone":null,"x":"before","sub":{"y":"before","fresh":"now"},"node":{"keep":true}})");

  // With nothing to restore, a patched sub-tree becomes a single null instead of an object full of
  // nulls.
  const auto nothing = Tamrel::Config::ConfigTools::ThreeWayMerge(*patch, nullptr, nullptr);
  EXPECT_EQ(Json(*nothing), R"({"sub":null,"gone":null,"x":null,"node":null})");
}

}  // namespace
