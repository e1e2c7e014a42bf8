// The game scene built from a level: the boss, the helicopter with its gun and missiles, the
// cameras and effects, and the play screen, on top of the shell's screen anchors.
#pragma once

#include "engine/Engine.h"
#include "game/play/boss/BossCubeJoint.h"
#include "game/play/level/Level.h"

class UIManager;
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

// Builds the whole scene into the active scene; call inside a scene build.
void Build(const Level& level, UIManager& ui);

// Parts of the build, also used on their own by small test scenes.
Engine::GameObject* BuildBoss(const Level& level, BossCubeManager& manager);
CopterGun* BuildCopter(const Level& level, Engine::Transform& crosshair);
void BuildGround(const Level& level);
Engine::TemplateOf<Missile> MissileTemplate(const Level& level);

}  // namespace GameScene
