// BossBuilder: makes a level's boss (its cubes, then its joints) a slice at a time, so that a
// large boss can be built over several loading frames instead of in one.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/Engine.h"
#include "game/play/boss/BossCubeJoint.h"
#include "game/play/level/Level.h"

class BossBuilder {
 public:
  // Cubes made (and woken) per loading frame when the boss is built behind the loading bar:
  // a few milliseconds of work, so the bar keeps moving.
  static constexpr std::size_t kCubesPerLoadingFrame = 1000;

  // Names the cube layer, sets whether loose cubes collide and makes the boss's root. An
  // inactive root keeps every cube asleep (no Awake, no drawing, no physics) until the root is
  // switched on. `level` must outlive the builder.
  BossBuilder(const Level& level, bool startInactive);

  // Makes up to `cubes` more cubes, in the order of the level's blocks (cells shared by
  // overlapping blocks once), and the joints once the last cube exists. True when complete.
  bool Step(std::size_t cubes);
  bool complete() const { return complete_; }
  // Share of the cubes made so far, 0 to 1.
  float progress() const;
  // Cubes the boss has when complete, and those made so far.
  std::size_t cubeCount() const { return cubeCount_; }
  std::size_t cubesMade() const { return complete_ ? cubeCount_ : next_; }
  Engine::GameObject* boss() const { return boss_; }
  // The joints made, in order.
  const std::vector<Engine::Ref<BossCubeJoint>>& joints() const { return joints_; }

 private:
  struct Cell {
    std::array<int, 3> grid;
    std::size_t block;
  };
  void BuildJoints();

  const Level& level_;
  int layer_;
  Engine::Ref<Engine::GameObject> boss_;
  std::vector<Cell> cells_;
  std::vector<Engine::Ref<BossCubeJoint>> joints_;
  std::size_t next_ = 0;
  std::size_t cubeCount_ = 0;
  bool complete_ = false;
};
