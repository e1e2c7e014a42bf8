// Level: the settings of one game scene as read from a level file (JSON): the boss's blocks
// of cubes and joint volumes on a cube grid, the helicopter's path, the camera, the missile's
// camera values and the coin burst's spawn points.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/ui/Color.h"

// A level file that cannot be used; the message says which file and which value.
class LevelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LevelBlock {
  std::array<int, 3> origin{0, 0, 0};  // grid cell of the block's lowest corner
  std::array<int, 3> count{1, 1, 1};   // cells per axis
  Engine::Color color = Engine::Colors::white;
};

struct LevelJoint {
  std::array<int, 3> origin{0, 0, 0};  // the grid cells whose cubes the joint ties together
  std::array<int, 3> count{1, 1, 1};
};

struct Level {
  static constexpr long kMaxCubes = 200'000;
  static constexpr std::size_t kMaxJoints = 50'000;
  static constexpr long long kMaxJointCells = 2'000'000;  // summed over all joints

  std::string name;
  float cubeSize = 0.7f;  // grid spacing and cube edge, world units
  Engine::Vector3 bossPosition{0.0f};
  // Whether knocked-loose cubes collide with one another (and with glued clumps). Off, they
  // meet only the rest of the world: thousands of loose cubes then stay within a frame's budget.
  bool looseCubesCollide = true;
  std::vector<LevelBlock> blocks;
  std::vector<LevelJoint> joints;
  Engine::Vector3 gunTarget{0.0f, 10.0f, 0.0f};
  std::vector<Engine::Vector3> pathPoints;
  float pathSpeed = 4.0f;
  Engine::Vector3 cameraPosition{0.0f, 20.0f, -80.0f};
  Engine::Vector3 cameraLookAt{0.0f, 18.0f, 0.0f};
  float cameraFollowDuration = 2.5f;
  float cameraFreeDistance = 6.0f;
  bool initialCamera = false;
  float crosshairSensitivity = 4.0f;
  std::int32_t coinStartAmount = 0;
  std::vector<Engine::Vector2> coinSpawnPoints;  // offsets from the screen's centre, pixels
  // The level is won once the share still standing (the demolition bar) falls below this.
  float completeShare = 0.3f;

  // World position of a grid cell's cube.
  Engine::Vector3 CellPosition(int x, int y, int z) const;
};

// Reads a level from JSON text; `origin` names the text in errors. Throws LevelError.
Level ParseLevel(std::string_view text, std::string_view origin);
// Reads a level file. Throws LevelError when it is missing, unreadable or not a level.
Level LoadLevelFile(const std::filesystem::path& path);
// The file of a level: a plain name (letters, digits, '-', '_') under <dataFolder>/levels,
// or a path ending in ".json". Throws LevelError for other names.
std::filesystem::path LevelPath(std::string_view nameOrPath, const std::filesystem::path& dataFolder);
