// Core patches are checked against the kinds the configuration holds before they are applied.
#include <gtest/gtest.h>

#include "kit/core/config/JsonParser.h"
#include "kit/remoteconfig/CorePatchCheck.h"

namespace {

// Holds one value of each kind the cases need: number, text, switch, list and null. The table
// below runs patches against it and names the exact problem text expected, with the place written
// as a slash-joined path such as logger/level.
constexpr std::string_view Configuration = R"({"logger": {"level": 6, "name": "main", "on": true, "tags": ["a"], "off": null}})";

TEST(CorePatchCheck, AcceptsPatchesThatKeepEachPlacesKind) {
  const auto tree = Tamrel::JsonParser::ParseJsonToPropertyTree(Configuration);
  struct Case {
    const char* patch;
    const char* problem;  // null: accepted
  };
  // A null fits anywhere: level may become null, and off, which is null now, may take a text.
  // Names the configuration lacks are accepted too. Otherwise the kind must stay, so 1 is refused
  // for the switch on.
  const Case cases[] = {
      {R"({"logger": {"level": 7}})", nullptr},
      {R"({"logger": {"name": "other", "on": false, "tags": ["b", "c"]}})", nullptr},
      {R"({"logger": {"level": null}, "newNode": {"x": "1"}})", nullptr},
      {R"({"logger": {"off": "now a text"}})", nullptr},
      {R"({"logger": null})", nullptr},
      {"{}", nullptr},
      {R"({"logger": {"level": "seven"}})", "logger/level must be a number, not a text"},
      {R"({"logger": {"on": 1}})", "logger/on must be a switch, not a number"},
      {R"({"logger": "flat"})", "logger must be settings, not a text"},
      {R"({"logger": ["x"]})", "logger must be settings, not a list"},
      {R"({"logger": {"tags": {"a": "b"}}})", "logger/tags must be a list, not settings"},
      {R"({"logger": {"name": {"first": "x"}}})", "logger/name must be a text, not settings"},
      {"[1, 2]", "the patch is not a JSON object"},
      {"\"text\"", "the patch is not a JSON object"},
      {"{\"logger\": ", "the patch is not valid JSON"},
      {"", "the patch is not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patch);
    const auto problem = Tamrel::Firebase::FindCorePatchProblem(c.patch, *tree);
    if (c.problem) {
      // The placeholder turns a wrongly accepted patch into a readable mismatch instead of reading
      // an empty optional.
      EXPECT_EQ(problem.value_or("<accepted>"), c.problem);
    } else {
      EXPECT_FALSE(problem) << *problem;
    }
  }
}

}  // namespace
