// The world half of the game scene: boss cubes and joints, the helicopter on its path with the
// gun, the missile template with its chase camera, the main camera and the effects.
#include <limits>

#include "engine/camera/Camera.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/path/SplineFollower.h"
#include "engine/physics/Physics.h"
#include "engine/rendering/MeshRenderer.h"
#include "game/play/boss/BossCube.h"
#include "game/play/boss/BossCubeJoint.h"
#include "game/play/boss/BossCubeManager.h"
#include "game/play/copter/Bullet.h"
#include "game/play/copter/Copter.h"
#include "game/play/copter/CopterGun.h"
#include "game/play/level/BossBuilder.h"
#include "game/play/level/GameScene.h"
#include "game/play/missile/Missile.h"
#include "game/play/missile/MissileCamera.h"
#include "game/play/missile/Rotate.h"

namespace GameScene {
namespace {

using Engine::GameObject;
using Engine::Transform;
using Engine::Vector3;

// Assembles the play scene's objects from primitives, colliders and components, with positions and
// tuning taken from the level. BuildCopter makes the helicopter, hangs its parts under it through
// Child, and wires the gun last, when the objects it refers to exist; its missiles come from the
// factory that MissileTemplate returns. BuildBoss runs a BossBuilder and gives the root to the
// manager. The layer helpers look a name up before claiming an index, so they can be called in any
// order and more than once. Child sets the position after parenting, so its offsets are in the
// parent's space.
GameObject* Child(const char* name, Transform& parent, const Vector3& local = Vector3(0.0f)) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetParent(&parent, false);
  go->transform()->SetLocalPosition(local);
  return go;
}

// Returns the new system so that the caller can wire it up. The missile's trail is the one looping
// effect and has a burst of 0; the others play once, with bursts of 6 to 60.
Engine::ParticleSystem* Effect(GameObject& go, float duration, bool loop, int burst) {
  auto* effect = go.AddComponent<Engine::ParticleSystem>();
  effect->duration = duration;
  effect->loop = loop;
  effect->burstCount = burst;
  return effect;
}

// Sets shape and colour only; the size comes from the object's own local scale.
void Mesh(GameObject& go, Engine::PrimitiveType type, const Engine::Color& color) {
  auto* renderer = go.AddComponent<Engine::MeshRenderer>();
  renderer->mesh = type;
  renderer->material.color = color;
}

// The look of a helicopter: a tail boom, a canopy, and rotors that spin (per frame).
void BuildRotors(Transform& copter) {
  GameObject* canopy = Child("Canopy", copter, {0.0f, 0.15f, 1.2f});
  canopy->transform()->SetLocalScale({1.1f, 0.8f, 1.0f});
  Mesh(*canopy, Engine::PrimitiveType::Sphere, {0.55f, 0.75f, 0.9f, 1.0f});
  GameObject* boom = Child("TailBoom", copter, {0.0f, 0.2f, -2.6f});
  boom->transform()->SetLocalScale({0.35f, 0.35f, 2.6f});
  Mesh(*boom, Engine::PrimitiveType::Cube, {0.28f, 0.36f, 0.28f, 1.0f});
  // The mast keeps its own scale untouched and carries the spin, so both blades turn with it and
  // their sizes are not multiplied by a parent's.
  GameObject* mast = Child("RotorMast", copter, {0.0f, 0.75f, 0.0f});
  auto* spin = mast->AddComponent<Rotate>();
  spin->rotationVector = {0.0f, 1.0f, 0.0f};
  spin->speed = 24.0f;
  // Each box is centred on the mast and stretched to 7 along its own z, so two of them at right
  // angles look like four blades.
  for (const float angle : {0.0f, 90.0f}) {
    GameObject* blade = Child("RotorBlade", *mast->transform());
    blade->transform()->SetLocalEulerAngles({0.0f, angle, 0.0f});
    blade->transform()->SetLocalScale({0.25f, 0.06f, 7.0f});
    Mesh(*blade, Engine::PrimitiveType::Cube, {0.15f, 0.15f, 0.15f, 1.0f});
  }
  // The boom is centred at z = -2.6 and scaled to 2.6, so a unit cube ends at -2.6 - 1.3 = -3.9,
  // where this rotor sits.
  GameObject* tail = Child("TailRotor", copter, {0.25f, 0.3f, -3.9f});
  auto* tailSpin = tail->AddComponent<Rotate>();
  tailSpin->rotationVector = {1.0f, 0.0f, 0.0f};
  tailSpin->speed = 30.0f;
  GameObject* tailBlade = Child("TailBlade", *tail->transform());
  tailBlade->transform()->SetLocalScale({0.05f, 1.4f, 0.15f});
  Mesh(*tailBlade, Engine::PrimitiveType::Cube, {0.15f, 0.15f, 0.15f, 1.0f});
}

}  // namespace

// Ground under the boss: only seen, never touched, so loose cubes fall as they always did.
void BuildGround(const Level& level) {
  GameObject* ground = GameObject::Create("Ground");
  // Cell row y = 0 is centred on bossPosition, so its underside is half a cube lower. The extra
  // 0.02 keeps the plane from coinciding with those faces: with cubeSize 1 the ground lies 0.52
  // below bossPosition.
  ground->transform()->SetPosition(level.bossPosition - Vector3(0.0f, level.cubeSize * 0.5f + 0.02f, 0.0f));
  ground->transform()->SetLocalScale({60.0f, 1.0f, 60.0f});
  Mesh(*ground, Engine::PrimitiveType::Plane, {0.36f, 0.55f, 0.3f, 1.0f});
}

int EnsureCubeLayer() {
  const int existing = Engine::LayerMask::NameToLayer(kCubeLayerName);
  // The name may already belong to another index, so callers must build masks from the returned
  // value and not from kCubeLayer.
  if (existing >= 0) return existing;
  Engine::LayerMask::SetLayerName(kCubeLayer, kCubeLayerName);
  return kCubeLayer;
}

int EnsureProjectileLayer() {
  int layer = Engine::LayerMask::NameToLayer(kProjectileLayerName);
  if (layer < 0) {
    Engine::LayerMask::SetLayerName(kProjectileLayer, kProjectileLayerName);
    layer = kProjectileLayer;
  }
  // Runs on every call, also when the name was already taken, so the rule holds no matter who
  // named the layer.
  Engine::Physics::IgnoreLayerCollision(layer, layer, true);
  return layer;
}

GameObject* BuildBoss(const Level& level, BossCubeManager& manager) {
  BossBuilder builder(level, false);
  // The largest size_t leaves the step without a practical limit, so the boss is built in this one
  // call instead of in portions.
  builder.Step(std::numeric_limits<std::size_t>::max());
  manager.boss = builder.boss();
  return builder.boss();
}

// The lambda captures the level by value, so the factory does not depend on the caller's reference
// staying alive.
Engine::TemplateOf<Missile> MissileTemplate(const Level& level) {
  return Engine::TemplateOf<Missile>(
      [level] {
        const int layer = EnsureCubeLayer();
        GameObject* root = GameObject::Create("Missile");
        root->SetLayer(EnsureProjectileLayer());
        auto* body = root->AddComponent<Engine::Rigidbody>();
        // Kinematic, without gravity and with a trigger for a shape: the missile is moved by code,
        // not by forces, and its touches are noticed without pushing the cubes.
        body->SetIsKinematic(true);
        body->SetUseGravity(false);
        auto* shape = root->AddComponent<Engine::SphereCollider>();
        shape->SetRadius(0.35f);
        shape->SetIsTrigger(true);

        GameObject* mesh = Child("Body", *root->transform());
        // The stretch is on this child and not on the root, so the collider's radius and the
        // offsets of the trail and cameras stay undistorted.
        mesh->transform()->SetLocalScale({0.3f, 0.3f, 1.2f});
        Mesh(*mesh, Engine::PrimitiveType::Capsule, {0.9f, 0.2f, 0.1f, 1.0f});
        auto* spin = mesh->AddComponent<Rotate>();
        // Rolls the body about the axis it is stretched along; the root does not roll, so the
        // trail and the cameras stay level with it.
        spin->rotationVector = {0.0f, 0.0f, 12.0f};

        GameObject* trail = Child("Trail", *root->transform(), {0.0f, 0.0f, -0.8f});
        Effect(*trail, 1.0f, true, 0);
        GameObject* hit = Child("HitParticle", *root->transform());
        Effect(*hit, 1.5f, false, 60);
        GameObject* cameraPoint = Child("CameraParent", *root->transform(), {0.0f, 1.5f, -4.0f});

        GameObject* view = Child("MissileCamera", *root->transform(), {0.0f, 1.5f, -4.0f});
        view->AddComponent<Engine::Camera>();
        auto* chase = view->AddComponent<MissileCamera>();
        // Starts switched off, so the missile's view does not compete with the main camera until
        // it is activated.
        view->SetActive(false);

        auto* missile = root->AddComponent<Missile>();
        missile->rotate = spin;
        missile->hitParticle = hit->GetComponent<Engine::ParticleSystem>();
        missile->particles = {trail};
        // One bit for the one layer: index 8 gives 1 << 8 = 256.
        missile->cubeMask = Engine::LayerMask(1u << layer);
        missile->camera = chase;
        missile->cameraFollowDuration = level.cameraFollowDuration;
        missile->cameraFreeDistance = level.cameraFreeDistance;
        missile->cameraParent = cameraPoint->transform();
        missile->initialCamera = level.initialCamera;
        // The link goes both ways, so it can only be closed once both components exist.
        chase->missile = missile;
        return root;
      },
      "Missile");
}

// Needs at least one path point, since front() on an empty list is undefined; ParseLevel
// guarantees two. The gun keeps the address of the crosshair, which therefore has to outlive its
// use there.
CopterGun* BuildCopter(const Level& level, Transform& crosshair) {
  const int layer = EnsureCubeLayer();
  GameObject* copter = GameObject::Create("Copter");
  copter->AddComponent<Copter>();
  copter->transform()->SetPosition(level.pathPoints.front());
  auto* spline = copter->AddComponent<Engine::SplineFollower>();
  spline->points = level.pathPoints;
  // Closed and looping, the path leads from its last point back to the first, so the flight has no
  // end.
  spline->closed = true;
  spline->mode = Engine::SplineFollower::Mode::Loop;
  spline->speed = level.pathSpeed;
  GameObject* hull = Child("Hull", *copter->transform());
  hull->transform()->SetLocalScale({1.4f, 1.0f, 3.0f});
  Mesh(*hull, Engine::PrimitiveType::Cube, {0.3f, 0.4f, 0.3f, 1.0f});
  BuildRotors(*copter->transform());

  GameObject* gunObject = Child("Gun", *copter->transform(), {0.0f, -0.6f, 0.6f});
  GameObject* muzzle = Child("Muzzle", *gunObject->transform(), {0.0f, 0.0f, 1.0f});
  GameObject* bulletPoint = Child("BulletSpawnPoint", *gunObject->transform(), {0.0f, 0.0f, 1.0f});
  // This bullet is a real object under its spawn point, and the gun receives it as its template;
  // the missile's template is a factory instead.
  GameObject* bulletObject = Child("Bullet", *bulletPoint->transform());
  bulletObject->SetLayer(EnsureProjectileLayer());
  bulletObject->AddComponent<Engine::Rigidbody>()->SetUseGravity(false);
  auto* bulletShape = bulletObject->AddComponent<Engine::SphereCollider>();
  bulletShape->SetRadius(0.1f);
  bulletShape->SetIsTrigger(true);
  auto* bullet = bulletObject->AddComponent<Bullet>();
  bullet->cubeMask = Engine::LayerMask(1u << layer);
  GameObject* spawn = Child("MissileSpawnPoint", *copter->transform(), {0.0f, -1.2f, 0.0f});
  // The target and the hit effect have no parent, so the helicopter's flight does not carry them
  // along.
  GameObject* target = GameObject::Create("GunTarget");
  target->transform()->SetPosition(level.gunTarget);
  GameObject* hit = GameObject::Create("GunHitParticle");
  bullet->hitParticle = Effect(*hit, 0.5f, false, 12);

  auto* gun = gunObject->AddComponent<CopterGun>();
  gun->MissileTemplate = MissileTemplate(level);
  gun->MissileSpawnPoint = spawn->transform();
  gun->copterSpline = spline;
  gun->crosshairSensitivity = level.crosshairSensitivity;
  gun->target = target->transform();
  gun->muzzleParticle = Effect(*muzzle, 0.2f, false, 6);
  gun->bulletSpawnPoint = bulletPoint->transform();
  gun->BulletTemplate = bullet;
  gun->cubeLayer = Engine::LayerMask(1u << layer);
  gun->crosshairTransform = &crosshair;
  // The gun and the bullet share one hit effect.
  gun->hitParticle = bullet->hitParticle;
  return gun;
}

}  // namespace GameScene
