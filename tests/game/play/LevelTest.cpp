// Level files: the default level, and bad files that must give clear errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/play/level/Level.h"

namespace {

// Feeds level texts to the parser and checks both the values it fills in and the wording of its
// errors. Good texts show the defaults; bad ones must throw LevelError with a message that carries
// the level's name, the path of the value at fault and the reason. One test derives its bad texts
// from a complete level by swapping a single value at a time, so the sample document and the table
// of members have to be kept in step.
const std::string kMinimal = R"({"boss": {"blocks": [{"origin": [0,0,0], "count": [2,2,2]}]},
                                 "path": {"points": [[0,5,-20], [20,5,0]]}})";

}  // namespace

TEST(LevelFile, DefaultLevelHasABossWorthDemolishing) {
  const Level level = LoadLevelFile(LevelPath("default", COPTER_TEST_ASSETS_DIR));
  long cubes = 0;
  // The cast comes first so that the whole product is computed as long, not as int.
  for (const LevelBlock& b : level.blocks) cubes += static_cast<long>(b.count[0]) * b.count[1] * b.count[2];
  EXPECT_GE(cubes, 8000);
  EXPECT_GE(level.joints.size(), 4u);
  EXPECT_GE(level.pathPoints.size(), 4u);
  EXPECT_FALSE(level.coinSpawnPoints.empty());
  EXPECT_FALSE(level.looseCubesCollide);
}

TEST(LevelFile, MinimalLevelTakesDefaults) {
  // The text gives one block and two path points and nothing else, so the cube size and the
  // collision flag checked below are the parser's own defaults.
  const Level level = ParseLevel(kMinimal, "minimal");
  EXPECT_EQ(level.blocks.size(), 1u);
  EXPECT_FLOAT_EQ(level.cubeSize, 0.7f);
  EXPECT_TRUE(level.looseCubesCollide);
  // A cell's position is its index times the cube size on each axis: 1, 2 and 3 times 0.7.
  EXPECT_EQ(level.CellPosition(1, 2, 3), Engine::Vector3(0.7f, 1.4f, 2.1f));
}

TEST(LevelFile, BadFilesNameTheValueAtFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each message is only a fragment of the expected error. The size limits apply to products, not
  // to single counts: 1000 x 1000 x 1 cubes is over 200000, and 2001 x 1000 x 1 joint cells is
  // just over 2000000.
  const Case cases[] = {
      {"", "not valid JSON"},
      {"[1, 2]", "file: expected an object"},
      {R"({"path": {"points": [[0,0,0],[1,1,1]]}})", "boss: missing"},
      {R"({"boss": {"blocks": []}, "path": {"points": [[0,0,0],[1,1,1]]}})", "at least one block"},
      {R"({"boss": {"blocks": [{"origin": [0,0], "count": [1,1,1]}]}, "path": {"points": [[0,0,0],[1,1,1]]}})",
       "boss.blocks[0].origin: expected 3 integers"},
      {R"({"boss": {"blocks": [{"origin": [0,0,0], "count": [1,0,1]}]}, "path": {"points": [[0,0,0],[1,1,1]]}})",
       "boss.blocks[0].count[1]: expected an integer from 1"},
      {R"({"boss": {"blocks": [{"origin": [0,0,0], "count": [1000,1000,1]}]}, "path": {"points": [[0,0,0],[1,1,1]]}})",
       "more than 200000 cubes"},
      {R"({"boss": {"blocks": [{"origin": [0,0,0], "count": [1,1,1]}]}, "path": {"points": [[0,0,0]]}})",
       "at least 2 points"},
      {R"({"boss": {"blocks": [{"origin": [0,0,0], "count": [1,1,1]}]}, "path": {"points": [[0,"x",0],[1,1,1]]}})",
       "path.points[0][1]: expected a number"},
      {R"({"cubeSize": -1, "boss": {"blocks": [{"origin": [0,0,0], "count": [1,1,1]}]}, "path": {"points": [[0,0,0],[1,1,1]]}})",
       "cubeSize: expected a positive number"},
      {R"({"boss": {"blocks": [{"origin": [0,0,0], "count": [1,1,1]}]}, "path": {"points": [[0,0,0],[1,1,1]]}, "missile": {"initialCamera": 1}})",
       "missile.initialCamera"},
      {R"({"completeShare": 1.5, "boss": {"blocks": [{"origin": [0,0,0], "count": [1,1,1]}]}, "path": {"points": [[0,0,0],[1,1,1]]}})",
       "completeShare: expected a number between 0 and 1"},
      {R"({"completeShare": "half", "boss": {"blocks": [{"origin": [0,0,0], "count": [1,1,1]}]}, "path": {"points": [[0,0,0],[1,1,1]]}})",
       "completeShare: expected a number"},
      {R"({"boss": {"looseCubesCollide": "no", "blocks": [{"origin": [0,0,0], "count": [1,1,1]}]}, "path": {"points": [[0,0,0],[1,1,1]]}})",
       "boss.looseCubesCollide: expected true or false"},
      // Past the signed 64-bit range: must not wrap round to -1.
      {R"({"boss": {"blocks": [{"origin": [18446744073709551615,0,0], "count": [1,1,1]}]}, "path": {"points": [[0,0,0],[1,1,1]]}})",
       "boss.blocks[0].origin[0]: expected an integer from -10000"},
      {R"({"boss": {"blocks": [{"origin": [0,0,0], "count": [1,1,1]}], "joints": [{"origin": [0,0,0], "count": [2001,1000,1]}]}, "path": {"points": [[0,0,0],[1,1,1]]}})",
       "boss.joints[0]: the joints cover more than 2000000 cells"},
  };
  for (const Case& c : cases) {
    try {
      ParseLevel(c.text, "test");
      // Reached only when ParseLevel returned normally. The failure is recorded without leaving
      // the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const LevelError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      // The name passed as ParseLevel's second argument must appear in the message, so that an
      // error can be traced to its level.
      EXPECT_NE(std::string(error.what()).find("level test"), std::string::npos);
    }
  }
}

TEST(LevelFile, TooManyJointsAreRefusedLikeTooManyCubes) {
  // Builds a level with n joints of one cell each. At 50001 joints they cover only 50001 cells,
  // far below the 2000000 cell limit, so it is the limit on the number of joints that refuses the
  // level.
  auto withJoints = [](std::size_t n) {
    std::string joints;
    for (std::size_t i = 0; i < n; ++i) joints += std::string(i ? "," : "") + R"({"origin":[0,0,0],"count":[1,1,1]})";
    return R"({"boss": {"blocks": [{"origin": [0,0,0], "count": [1,1,1]}], "joints": [)" + joints +
           R"(]}, "path": {"points": [[0,0,0],[1,1,1]]}})";
  };
  try {
    ParseLevel(withJoints(Level::kMaxJoints + 1), "test");
    ADD_FAILURE() << "accepted " << Level::kMaxJoints + 1 << " joints";
  } catch (const LevelError& error) {
    // The number is spelled out here, so a change of kMaxJoints has to be carried into this text
    // too.
    EXPECT_NE(std::string(error.what()).find("boss.joints: more than 50000 joints"), std::string::npos) << error.what();
  }
  // The same builder with three joints must parse, which shows that the refusal above comes from
  // the count and not from a malformed text.
  EXPECT_EQ(ParseLevel(withJoints(3), "test").joints.size(), 3u);
}

namespace {

// Kinds of JSON value; each member of the level format accepts some of them.
enum Kind : unsigned { kText = 1, kWhole = 2, kFraction = 4, kBool = 8, kNull = 16, kList = 32, kObject = 64 };

// Gives one value of the kind asked for. Lists and objects come empty, which matters to the table
// below: an empty list is also an error wherever a fixed number of elements or at least one is
// required.
nlohmann::json Sample(Kind kind) {
  switch (kind) {
    case kText: return "x";
    case kWhole: return 1;
    case kFraction: return 1.5;
    case kBool: return true;
    case kNull: return nullptr;
    case kList: return nlohmann::json::array();
    case kObject: return nlohmann::json::object();
  }
  return nullptr;
}

// A level that sets every member of the format.
nlohmann::json FullLevel() {
  // Parsed anew on each call, so a caller may alter its copy freely. A new member of the format
  // belongs here and in the table of members below.
  return nlohmann::json::parse(R"({
    "name": "full", "cubeSize": 0.5,
    "boss": {"position": [0, 0, 0], "looseCubesCollide": true,
             "blocks": [{"origin": [0, 0, 0], "count": [2, 2, 2], "color": [1, 0.5, 0]}],
             "joints": [{"origin": [0, 0, 0], "count": [1, 2, 1]}]},
    "gunTarget": [0, 10, 0],
    "path": {"points": [[0, 5, -20], [20, 5, 0]], "speed": 3},
    "camera": {"position": [0, 20, -80], "lookAt": [0, 18, 0]},
    "missile": {"cameraFollowDuration": 2, "cameraFreeDistance": 6, "initialCamera": false},
    "crosshairSensitivity": 4,
    "coins": {"startAmount": 5, "spawnPoints": [[-200, 700], [0, 720]]}})");
}

}  // namespace

TEST(LevelFile, AWrongTypeAnywhereIsALevelErrorNamingTheValue) {
  // The unaltered document has to parse first; otherwise an error seen later might not come from
  // the swapped value.
  ASSERT_EQ(ParseLevel(FullLevel().dump(), "full").name, "full");
  // Whole numbers and fractions are separate kinds because origins, counts and the start amount
  // take whole numbers only. Members of this mask take both.
  constexpr unsigned kNumber = kWhole | kFraction;
  struct Member {
    const char* pointer;  // where in the document
    const char* where;    // how the error names it
    unsigned accepted;    // kinds that are not a type error there
  };
  // A 0 means that even the empty sample of the right kind must be refused at that very place: an
  // empty list is no position, and an empty object is no block. The joints and the spawn points
  // accept kList because they may be empty.
  const Member members[] = {
      {"", "file", kObject},
      {"/name", "name", kText},
      {"/cubeSize", "cubeSize", kNumber},
      {"/boss", "boss", kObject},
      {"/boss/position", "boss.position", 0},
      {"/boss/position/1", "boss.position[1]", kNumber},
      {"/boss/looseCubesCollide", "boss.looseCubesCollide", kBool},
      {"/boss/blocks", "boss.blocks", 0},
      {"/boss/blocks/0", "boss.blocks[0]", 0},
      {"/boss/blocks/0/origin", "boss.blocks[0].origin", 0},
      {"/boss/blocks/0/origin/2", "boss.blocks[0].origin[2]", kWhole},
      {"/boss/blocks/0/count", "boss.blocks[0].count", 0},
      {"/boss/blocks/0/count/0", "boss.blocks[0].count[0]", kWhole},
      {"/boss/blocks/0/color", "boss.blocks[0].color", 0},
      {"/boss/blocks/0/color/2", "boss.blocks[0].color[2]", kNumber},
      {"/boss/joints", "boss.joints", kList},
      {"/boss/joints/0", "boss.joints[0]", 0},
      {"/boss/joints/0/origin", "boss.joints[0].origin", 0},
      {"/boss/joints/0/origin/0", "boss.joints[0].origin[0]", kWhole},
      {"/boss/joints/0/count", "boss.joints[0].count", 0},
      {"/boss/joints/0/count/1", "boss.joints[0].count[1]", kWhole},
      {"/gunTarget", "gunTarget", 0},
      {"/gunTarget/0", "gunTarget[0]", kNumber},
      {"/path", "path", kObject},
      {"/path/points", "path.points", 0},
      {"/path/points/1", "path.points[1]", 0},
      {"/path/points/1/2", "path.points[1][2]", kNumber},
      {"/path/speed", "path.speed", kNumber},
      {"/camera", "camera", kObject},
      {"/camera/position", "camera.position", 0},
      {"/camera/lookAt/1", "camera.lookAt[1]", kNumber},
      {"/missile", "missile", kObject},
      {"/missile/cameraFollowDuration", "missile.cameraFollowDuration", kNumber},
      {"/missile/cameraFreeDistance", "missile.cameraFreeDistance", kNumber},
      {"/missile/initialCamera", "missile.initialCamera", kBool},
      {"/crosshairSensitivity", "crosshairSensitivity", kNumber},
      {"/coins", "coins", kObject},
      {"/coins/startAmount", "coins.startAmount", kWhole},
      {"/coins/spawnPoints", "coins.spawnPoints", kList},
      {"/coins/spawnPoints/0", "coins.spawnPoints[0]", 0},
      {"/coins/spawnPoints/0/1", "coins.spawnPoints[0][1]", kNumber},
  };
  int checked = 0;
  for (const Member& member : members) {
    for (const Kind kind : {kText, kWhole, kFraction, kBool, kNull, kList, kObject}) {
      // Accepted kinds are bits of a mask, so kNumber skips both 1 and 1.5. Skipped pairs are not
      // claimed to parse, only left unchecked.
      if (member.accepted & kind) continue;
      nlohmann::json doc = FullLevel();
      // The empty pointer stands for the whole document, so the first row replaces all of it. The
      // copy is fresh for each pair, which keeps exactly one value wrong.
      doc[nlohmann::json::json_pointer(member.pointer)] = Sample(kind);
      const std::string text = doc.dump();
      try {
        ParseLevel(text, "typed");
        ADD_FAILURE() << "accepted: " << text;
      } catch (const LevelError& error) {
        // The colon after the path pins its end: an error about boss.position[1] does not satisfy
        // the row for boss.position.
        EXPECT_NE(std::string(error.what()).find(std::string("level typed: ") + member.where + ": "), std::string::npos)
            << member.pointer << " = " << Sample(kind).dump() << ": " << error.what();
      } catch (const std::exception& other) {
        // Catches whatever else derives from std::exception, such as a type error of the JSON
        // library, and reports the value that caused it while the loop goes on.
        ADD_FAILURE() << member.pointer << " = " << Sample(kind).dump() << " escaped as: " << other.what();
      }
      ++checked;
    }
  }
  // Guards against a table or mask that skips nearly everything. The 41 rows times 7 kinds make
  // 287 pairs, less 38 accepted ones, so 249 are checked.
  EXPECT_GT(checked, 200);
}

TEST(LevelFile, InvalidJsonNamesLineAndColumn) {
  struct Case {
    const char* text;
    const char* position;
  };
  const Case cases[] = {
      {"{\n  \"name\": x\n}", "line 2, column 11"},
      {"{\"boss\": {\n\"blocks\": [1 2]}}", "line 2, column 14"},
      {"{\n\n  \"path\": [", "line 3, column 12"},
      {"", "line 1, column 1"},
      {"{\"cubeSize\":\n 1e400}", "line 2, column 6"},  // too large for a double: at its last digit
  };
  for (const Case& c : cases) {
    try {
      ParseLevel(c.text, "broken");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const LevelError& error) {
      EXPECT_NE(std::string(error.what()).find(std::string("level broken: file: not valid JSON at ") + c.position),
                std::string::npos)
          << error.what();
    }
  }
}

TEST(LevelFile, NamesStayInsideTheLevelsFolder) {
  // A bare name becomes levels/<name>.json under the data folder.
  EXPECT_EQ(LevelPath("default", "/data"), std::filesystem::path("/data/levels/default.json"));
  // An argument ending in .json is taken as a path and returned as given, without the data folder.
  EXPECT_EQ(LevelPath("some/where.json", "/data"), std::filesystem::path("some/where.json"));
  // Without that ending, an empty name or one with a slash, a backslash, a dot or a space throws.
  for (const char* bad : {"", "../secret", "a/b", "a b", "..\\x"}) EXPECT_THROW(LevelPath(bad, "/data"), LevelError) << bad;
  // A file that cannot be found gives the same error type as bad content, so callers need only one
  // handler.
  EXPECT_THROW(LoadLevelFile("/nonexistent/level.json"), LevelError);
}
