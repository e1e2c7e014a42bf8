// The game scene built from a level: the boss, the helicopter with its gun and missiles, the
// cameras and effects, and the play screen, on top of the shell's screen anchors.
#pragma once

#include <vector>

#include "engine/Engine.h"
#include "game/play/boss/BossCubeJoint.h"
#include "game/play/level/Level.h"

class UIManager;
class BossCube;
class BossCubeManager;
class CopterGun;
class LaunchButton;
class CoinSpawner;
class CurrencyCanvas;
class ProgressBar;
class Hand;
class JoystickHandle;
class Missile;

namespace GameScene {

inline constexpr const char* kCubeLayerName = BossCubeJoint::kCubeLayerName;  // the joints look for it by name
inline constexpr int kCubeLayer = 8;

inline constexpr const char* kProjectileLayerName = "Projectile";
inline constexpr int kProjectileLayer = 9;

// Names layer 8 "CubeMask" when no layer has that name yet; returns its index.
int EnsureCubeLayer();
// The layer of the gun's missiles and bullet, named "Projectile" like the cube layer. Its
// members never touch one another: a missile stops at the first collider it touches, so the
// next missile held beside it or the bullet must not count.
int EnsureProjectileLayer();

// A level's boss made and authored beforehand: its root (BossBuilder), its joints with
// their lists filled (FillJointLists) and its standing cubes (the manager's list).
struct PreparedBoss {
  Engine::GameObject* root = nullptr;
  bool authored = false;  // false: the joints and the cube list are left to the scene's wake
  std::vector<Engine::Ref<BossCubeJoint>> joints;
  std::vector<Engine::Ref<BossCube>> cubes;
};

// Builds the whole scene into the active scene; call inside a scene build. A prepared boss
// takes the place of the boss built here (switched on there if it was built asleep).
void Build(const Level& level, UIManager& ui, PreparedBoss* prepared = nullptr);

// Parts of the build, also used on their own by small test scenes.
Engine::GameObject* BuildBoss(const Level& level, BossCubeManager& manager);
CopterGun* BuildCopter(const Level& level, Engine::Transform& crosshair);
void BuildGround(const Level& level);
Engine::TemplateOf<Missile> MissileTemplate(const Level& level);

}  // namespace GameScene
