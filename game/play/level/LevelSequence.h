// LevelSequence: the order in which the player meets the levels, read from a JSON file. Past its
// end the last level repeats, each round harder: less of the boss may stand at the end and the
// helicopter flies faster.
//
//   {"levels": ["tower", "default"], "harder": {"shareFactor": 0.8, "speedFactor": 1.15, "minShare": 0.5}}
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/play/level/Level.h"

struct LevelSequence {
  static constexpr std::size_t kMaxLevels = 1000;
  static constexpr float kMinCompleteShare = 0.02f;
  static constexpr float kMaxSpeedGain = 3.0f;

  std::vector<std::string> levels;  // level names (letters, digits, '-', '_'), see LevelPath
  float shareFactor = 0.8f;         // completeShare is multiplied by this per extra round
  float speedFactor = 1.15f;        // pathSpeed is multiplied by this per extra round, up to kMaxSpeedGain
  float minShare = kMinCompleteShare;  // rounds never lower completeShare below this

  struct Pick {
    std::string level;
    int round = 0;  // 0 on the first pass; 1, 2, ... for repeats of the last level
  };
  // The level of a player level number (0 is the first); negative numbers give the first.
  Pick At(int levelNumber) const;
  // Reads the picked level and applies its round's harder setting. Throws LevelError.
  Level Load(int levelNumber, const std::filesystem::path& dataFolder) const;
  // The harder setting of a round applied to a level.
  void MakeHarder(Level& level, int round) const;
};

// Throws LevelError when the text is not a sequence of at least one valid level name.
LevelSequence ParseLevelSequence(std::string_view text, std::string_view origin);
LevelSequence LoadLevelSequence(const std::filesystem::path& path);
