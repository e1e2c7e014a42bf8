// The level sequence file: which level a player level number plays, the harder repeats of the
// last level, and files that are refused.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "LevelTestSupport.h"
#include "game/play/level/LevelSequence.h"

namespace {

// Checks how a player's level number becomes a level to play: the sequence text is parsed, a
// number is turned into a level name and a repeat round, and the round then tightens the loaded
// level. Parsing and picking are tested on inline text, loading on a temporary folder and on the
// packaged files. Bad input of either sort must surface as LevelError.
TEST(LevelSequence, PicksInOrderThenRepeatsTheLastEachRoundHarder) {
  const LevelSequence s = ParseLevelSequence(
      R"({"levels": ["a", "b", "c"], "harder": {"shareFactor": 0.5, "speedFactor": 2, "minShare": 0.1}})", "test");
  // Numbers count from 0 and negative ones give the first level. Past the end the last level stays
  // and the round is the number minus the last index: 3 - 2 = 1, 1000 - 2 = 998.
  const struct {
    int number;
    const char* level;
    int round;
  } cases[] = {{-3, "a", 0}, {0, "a", 0}, {1, "b", 0}, {2, "c", 0}, {3, "c", 1}, {4, "c", 2}, {1000, "c", 998}};
  for (const auto& c : cases) {
    const auto pick = s.At(c.number);
    EXPECT_EQ(pick.level, c.level) << c.number;
    EXPECT_EQ(pick.round, c.round) << c.number;
  }
  // The share is multiplied by 0.5 each round until minShare holds it: 0.6, 0.3, 0.15, then 0.075
  // is raised to 0.1. The speed doubles in round 1 and stands at 6 from round 2.
  const struct {
    int round;
    float share;
    float speed;
  } harder[] = {{0, 0.6f, 2.0f}, {1, 0.3f, 4.0f}, {2, 0.15f, 6.0f}, {3, 0.1f, 6.0f}, {50, 0.1f, 6.0f}};
  for (const auto& h : harder) {
    // MakeHarder changes the level in place and takes the full round number, so each case starts
    // from a fresh level.
    Level level;
    level.completeShare = 0.6f;
    level.pathSpeed = 2.0f;
    s.MakeHarder(level, h.round);
    EXPECT_FLOAT_EQ(level.completeShare, h.share) << h.round;
    EXPECT_FLOAT_EQ(level.pathSpeed, h.speed) << h.round;  // at most three times as fast
  }
}

TEST(LevelSequence, LoadsTheLevelOfANumberFromTheFolder) {
  EngineTest::TempFolder folder;
  PlayTest::WriteTinySequence(folder.path(), {"one", "two"}, 0.4f);
  const LevelSequence s = LoadLevelSequence(folder.path() / "levels" / "sequence.json");
  EXPECT_EQ(s.Load(0, folder.path()).name, "one");
  // With two levels, number 3 is round 3 - 1 = 2 of "two". The written sequence has no "harder"
  // part, so this relies on the defaults lowering the share.
  const Level repeat = s.Load(3, folder.path());
  EXPECT_EQ(repeat.name, "two");
  EXPECT_LT(repeat.completeShare, 0.4f);
}

TEST(LevelSequence, RefusesFilesThatAreNotASequenceOfLevelNames) {
  const char* bad[] = {
      "not json",
      R"({"levels": []})",
      R"({"levels": "a"})",
      R"({"levels": [3]})",
      R"({"levels": ["../../etc/passwd"]})",
      R"({"levels": ["levels/x.json"]})",
      R"({"levels": ["a b"]})",
      R"({"levels": ["a"], "harder": {"shareFactor": -1}})",
      R"({"levels": ["a"], "harder": {"speedFactor": "fast"}})",
      R"({"levels": ["a"], "harder": {"minShare": 1}})",
      R"({"levels": ["a"], "harder": 2})",
  };
  // Only LevelError passes; an exception of the JSON library getting through would fail the case.
  for (const char* text : bad) EXPECT_THROW(ParseLevelSequence(text, "test"), LevelError) << text;
  EngineTest::TempFolder folder;
  EXPECT_THROW(LoadLevelSequence(folder.path() / "missing.json"), LevelError);
}

TEST(LevelSequence, PackagedSequenceNamesPackagedLevels) {
  const LevelSequence s = LoadLevelSequence(std::filesystem::path(COPTER_TEST_ASSETS_DIR) / "levels" / "sequence.json");
  ASSERT_GE(s.levels.size(), 2u);
  for (std::size_t i = 0; i < s.levels.size(); ++i) {
    // Indexes below the list's size are round 0, so the level comes without any hardening.
    const Level level = s.Load(static_cast<int>(i), COPTER_TEST_ASSETS_DIR);
    EXPECT_EQ(level.name, s.levels[i]);
    EXPECT_GT(level.completeShare, 0.0f);
  }
}

}  // namespace
