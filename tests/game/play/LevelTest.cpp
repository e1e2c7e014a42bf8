// Level files: the default level, and bad files that must give clear errors.
#include <gtest/gtest.h>

#include "game/play/level/Level.h"

namespace {

const std::string kMinimal = R"({"boss": {"blocks": [{"origin": [0,0,0], "count": [2,2,2]}]},
                                 "path": {"points": [[0,5,-20], [20,5,0]]}})";

}  // namespace

TEST(LevelFile, DefaultLevelHasABossWorthDemolishing) {
  const Level level = LoadLevelFile(LevelPath("default", COPTER_TEST_ASSETS_DIR));
  long cubes = 0;
  for (const LevelBlock& b : level.blocks) cubes += static_cast<long>(b.count[0]) * b.count[1] * b.count[2];
  EXPECT_GE(cubes, 8000);
  EXPECT_GE(level.joints.size(), 4u);
  EXPECT_GE(level.pathPoints.size(), 4u);
  EXPECT_FALSE(level.coinSpawnPoints.empty());
  EXPECT_FALSE(level.looseCubesCollide);
}

TEST(LevelFile, MinimalLevelTakesDefaults) {
  const Level level = ParseLevel(kMinimal, "minimal");
  EXPECT_EQ(level.blocks.size(), 1u);
  EXPECT_FLOAT_EQ(level.cubeSize, 0.7f);
  EXPECT_TRUE(level.looseCubesCollide);
  EXPECT_EQ(level.CellPosition(1, 2, 3), Engine::Vector3(0.7f, 1.4f, 2.1f));
}

TEST(LevelFile, BadFilesNameTheValueAtFault) {
  struct Case {
    const char* text;
    const char* message;
  };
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
      {R"({"boss": {"looseCubesCollide": "no", "blocks": [{"origin": [0,0,0], "count": [1,1,1]}]}, "path": {"points": [[0,0,0],[1,1,1]]}})",
       "boss.looseCubesCollide: expected true or false"},
  };
  for (const Case& c : cases) {
    try {
      ParseLevel(c.text, "test");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const LevelError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("level test"), std::string::npos);
    }
  }
}

TEST(LevelFile, NamesStayInsideTheLevelsFolder) {
  EXPECT_EQ(LevelPath("default", "/data"), std::filesystem::path("/data/levels/default.json"));
  EXPECT_EQ(LevelPath("some/where.json", "/data"), std::filesystem::path("some/where.json"));
  for (const char* bad : {"", "../secret", "a/b", "a b", "..\\x"}) EXPECT_THROW(LevelPath(bad, "/data"), LevelError) << bad;
  EXPECT_THROW(LoadLevelFile("/nonexistent/level.json"), LevelError);
}
