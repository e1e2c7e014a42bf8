// Records to JSON and back: member kinds, defaults, wrong types, float form, errors, string maps.
#include "engine/json/JsonRecord.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Engine::JsonField;
using Engine::JsonUtility;

enum class Mode : std::uint8_t { A, B, C };

struct Inner {
  int a = 0;
  std::string b;
  bool operator==(const Inner&) const = default;
  static constexpr auto JsonFields() { return std::tuple{JsonField("a", &Inner::a), JsonField("b", &Inner::b)}; }
};

struct Settings {
  int level = 1;
  float volume = 0.5f;
  double ratio = 0.25;
  bool haptics = true;
  std::int8_t tiny = 0;
  std::uint32_t count = 0;
  std::int64_t big = 0;
  std::string name = "pilot";
  std::vector<int> scores;
  std::vector<std::vector<int>> grid;
  Inner inner;
  std::vector<Inner> history;
  Mode mode = Mode::A;

  bool operator==(const Settings&) const = default;
  static constexpr auto JsonFields() {
    return std::tuple{JsonField("level", &Settings::level),     JsonField("volume", &Settings::volume),
                      JsonField("ratio", &Settings::ratio),     JsonField("haptics", &Settings::haptics),
                      JsonField("tiny", &Settings::tiny),       JsonField("count", &Settings::count),
                      JsonField("big", &Settings::big),         JsonField("name", &Settings::name),
                      JsonField("scores", &Settings::scores),   JsonField("grid", &Settings::grid),
                      JsonField("inner", &Settings::inner),     JsonField("history", &Settings::history),
                      JsonField("mode", &Settings::mode)};
  }
};

Settings Sample() {
  Settings s;
  s.level = 7;
  s.volume = 0.1f;
  s.ratio = 1.5;
  s.haptics = false;
  s.tiny = -5;
  s.count = 4000000000u;
  s.big = -9000000000;
  s.name = "Pilot \"One\"";
  s.scores = {3, 1, 2};
  s.grid = {{1}, {}};
  s.inner = {4, "deep"};
  s.history = {{1, "x"}, {2, "y"}};
  s.mode = Mode::C;
  return s;
}

TEST(JsonRecordTest, RoundTripsEveryMemberKindInDeclarationOrder) {
  const Settings settings = Sample();

  // Members come out in the order JsonFields() lists them; the enum as its number.
  const std::string text = JsonUtility::ToJson(settings);
  EXPECT_EQ(text,
            R"({"level":7,"volume":0.1,"ratio":1.5,"haptics":false,"tiny":-5,"count":4000000000,)"
            R"("big":-9000000000,"name":"Pilot \"One\"","scores":[3,1,2],"grid":[[1],[]],)"
            R"("inner":{"a":4,"b":"deep"},"history":[{"a":1,"b":"x"},{"a":2,"b":"y"}],"mode":2})");
  EXPECT_EQ(JsonUtility::FromJson<Settings>(text), settings);

  // A record can also sit inside a larger document.
  nlohmann::ordered_json document = {{"version", 3}, {"settings", Engine::ToJsonValue(settings)}};
  const auto reparsed = nlohmann::ordered_json::parse(document.dump());
  Settings embedded;
  Engine::FromJsonValue(reparsed.at("settings"), embedded);
  EXPECT_EQ(embedded, settings);
  EXPECT_THROW(Engine::FromJsonValue(reparsed.at("version"), embedded), std::invalid_argument);
}

TEST(JsonRecordTest, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
  const auto read = JsonUtility::FromJson<Settings>(R"({"unknown":[1,{"x":2}],"level":3,"inner":{"zz":1}})");
  Settings expected;
  expected.level = 3;
  EXPECT_EQ(read, expected);
  EXPECT_EQ(JsonUtility::FromJson<Settings>("{}"), Settings{});
}

TEST(JsonRecordTest, MembersOfTheWrongTypeOrOutOfRangeKeepDefaults) {
  // Each member is followed by a good one, which must still be read.
  const char* const cases[] = {
      R"("level":"7")",        R"("level":7.5)",          R"("level":2147483648)",  R"("level":-2147483649)",
      R"("level":null)",       R"("level":true)",         R"("volume":"0.5")",      R"("volume":1e39)",
      R"("haptics":1)",        R"("haptics":"true")",     R"("tiny":128)",          R"("count":-1)",
      R"("count":4294967296)", R"("big":9223372036854775808)", R"("name":5)",       R"("name":["a"])",
      R"("scores":[1,"x"])",   R"("scores":{"0":1})",     R"("grid":[[1],[2.5]])",  R"("inner":[])",
      R"("inner":"deep")",     R"("history":[{"a":1},3])", R"("mode":"B")",         R"("mode":256)",
  };
  Settings expected;
  expected.ratio = 2.0;
  for (const char* member : cases) {
    const std::string text = std::string("{") + member + R"(,"ratio":2.0})";
    EXPECT_EQ(JsonUtility::FromJson<Settings>(text), expected) << text;
  }
}

TEST(JsonRecordTest, NumbersAtTheEdgesOfTheirRangeAreRead) {
  struct Case {
    const char* text;
    Settings expected;
  };
  const auto with = [](auto change) {
    Settings s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {R"({"level":2147483647})", with([](Settings& s) { s.level = 2147483647; })},
      {R"({"level":-2147483648})", with([](Settings& s) { s.level = -2147483647 - 1; })},
      {R"({"level":7.0})", with([](Settings& s) { s.level = 7; })},
      {R"({"tiny":-128})", with([](Settings& s) { s.tiny = -128; })},
      {R"({"count":4294967295})", with([](Settings& s) { s.count = 4294967295u; })},
      {R"({"big":-9223372036854775808})", with([](Settings& s) { s.big = std::numeric_limits<std::int64_t>::min(); })},
      {R"({"volume":3})", with([](Settings& s) { s.volume = 3.0f; })},
      {R"({"mode":255})", with([](Settings& s) { s.mode = static_cast<Mode>(255); })},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonUtility::FromJson<Settings>(c.text), c.expected) << c.text;
}

TEST(JsonRecordTest, FloatsAreWrittenInShortestRoundTripForm) {
  struct Case {
    float value;
    const char* written;
  };
  const Case cases[] = {
      {0.1f, "0.1"}, {1.0f / 3.0f, "0.33333334"}, {-2.5f, "-2.5"}, {16777216.0f, "16777216.0"}, {1e-7f, "1e-07"},
  };
  for (const Case& c : cases) {
    Settings s;
    s.volume = c.value;
    const std::string text = JsonUtility::ToJson(s);
    EXPECT_NE(text.find(std::string(R"("volume":)") + c.written + ","), std::string::npos) << text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(JsonUtility::FromJson<Settings>(text).volume),
              std::bit_cast<std::uint32_t>(c.value))
        << c.written;
  }
}

TEST(JsonRecordTest, TextThatIsNotAJsonObjectThrows) {
  const char* const cases[] = {"",      "{",          R"({"level":})",  "{} extra",       "[1,2]", "42",
                               R"("text")", "null", R"({"a":1e999})", R"({"a":-1e999})", R"({"a":[1e400]})"};
  for (const char* text : cases) {
    try {
      (void)JsonUtility::FromJson<Settings>(text);
      ADD_FAILURE() << "no error for: " << text;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find("JSON"), std::string::npos) << error.what();
    }
    EXPECT_THROW((void)JsonUtility::FromJsonStringMap(text), std::invalid_argument) << text;
  }
}

TEST(JsonRecordTest, FromJsonOverwriteChangesOnlyPresentMembers) {
  Settings settings = Sample();
  JsonUtility::FromJsonOverwrite(R"({"level":9,"inner":{"b":"new"},"scores":[]})", settings);

  Settings expected = Sample();
  expected.level = 9;
  expected.inner.b = "new";  // inner.a stays: nested records are overwritten member by member
  expected.scores.clear();
  EXPECT_EQ(settings, expected);

  EXPECT_THROW(JsonUtility::FromJsonOverwrite(R"({"level":1)", settings), std::invalid_argument);
  EXPECT_EQ(settings, expected);
}

TEST(JsonRecordTest, PrettyPrintParsesBackEqual) {
  const Settings settings = Sample();
  const std::string pretty = JsonUtility::ToJson(settings, /*prettyPrint=*/true);
  EXPECT_EQ(pretty.rfind("{\n    \"level\": 7,\n", 0), 0u) << pretty;
  EXPECT_EQ(JsonUtility::FromJson<Settings>(pretty), settings);
}

TEST(JsonRecordTest, StringMapsRoundTripAndPairListsKeepOrder) {
  const std::map<std::string, std::string> map = {{"b", "2"}, {"a", "\u00e9\n"}, {"", "empty key"}};
  EXPECT_EQ(JsonUtility::FromJsonStringMap(JsonUtility::ToJson(map)), map);

  const std::vector<std::pair<std::string, std::string>> pairs = {{"z", "1"}, {"a", "2"}, {"m", "3"}};
  const std::string text = JsonUtility::ToJson(pairs);
  EXPECT_EQ(text, R"({"z":"1","a":"2","m":"3"})");
  EXPECT_EQ(JsonUtility::FromJsonStringPairs(text), pairs);

  // Values that are not strings are skipped.
  const auto read = JsonUtility::FromJsonStringPairs(R"({"n":1,"s":"x","o":{},"t":null})");
  EXPECT_EQ(read, (std::vector<std::pair<std::string, std::string>>{{"s", "x"}}));
}

}  // namespace
