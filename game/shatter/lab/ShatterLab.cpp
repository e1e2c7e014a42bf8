// Shatter lab: tower of pieces anchored on its bottom layer, a host with branch blocks, the
// first-person controls, and a scripted headless run.
#include "game/shatter/lab/ShatterLab.h"

#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/World.h"
#include "engine/scene/SceneManager.h"
#include "game/shatter/authoring/StructureFile.h"
#include "game/shatter/blocks/BlockDestructionParent.h"
#include "game/shatter/controls/CameraMoveWithMouse.h"
#include "game/shatter/controls/MyBasicFPC.h"
#include "game/shatter/controls/Projectile.h"
#include "game/shatter/controls/ProjectileStats.h"
#include "game/shatter/controls/ShootScript.h"
#include "game/shatter/host/BlockDestructionHost.h"

namespace Orvane::Shatter {
namespace {

// Builds the lab scene and drives it without a display. BuildLab creates the ground, a tower of 6
// x 2 x 1 pieces, a host linking two extra blocks, and a player whose head carries the shooting
// script. The headless run registers and boots that scene, feeds mouse clicks through the input
// system, and steps the clock by hand. After each shot it scans the world and prints only what it
// has not reported before.
constexpr int kLayers = 6, kRows = 2, kDepth = 1;

void BuildLab(Engine::Scene&) {
  Engine::GameObject::Create("Ground")->AddComponent<Engine::BoxCollider>()->SetSize({40.0f, 1.0f, 40.0f});
  // The ground box is 1 high, so a centre at -0.5 puts its top at height 0.
  Engine::GameObject::Find("Ground")->transform()->SetPosition({0.0f, -0.5f, 0.0f});
  // Layer x = 0 is the anchor; the structure is turned so that its x axis points up.
  auto* towerObject = Engine::GameObject::Create("Tower");
  towerObject->transform()->SetPosition({0.0f, 0.5f, 6.0f});
  // The quarter turn sends local x to world up and local y to world -x, so Piece 1-1-0 stands at
  // (-1, 1.5, 6). The aim points of the headless run rely on this layout.
  towerObject->transform()->SetRotation(Engine::Euler(0.0f, 0.0f, 90.0f));
  auto* tower = towerObject->AddComponent<BlockDestructionParent>();
  tower->ArraySizes = {kLayers, kRows, kDepth};
  // The array is filled with z fastest and x slowest, so a piece sits at index x * kRows * kDepth
  // + y * kDepth + z. Piece 3-1-0, for example, is at 3 * 2 + 1 = 7.
  for (int x = 0; x < kLayers; ++x)
    for (int y = 0; y < kRows; ++y)
      for (int z = 0; z < kDepth; ++z)
        tower->SerializedArray.emplace_back(
            MakePiece("Piece " + std::to_string(x) + "-" + std::to_string(y) + "-" + std::to_string(z),
                      towerObject->transform(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}));
  // The last piece added is 5-1-0, in the layer farthest from the anchor.
  BlockDestructionChild* top = tower->SerializedArray.back().get();
  BlockDestructionChild* flag = MakePiece("Flag", nullptr, {2.0f, 1.0f, 6.0f});
  BlockDestructionChild* antenna = MakePiece("Antenna", nullptr, {0.0f, 7.0f, 6.0f});
  auto* host = Engine::GameObject::Create("Host")->AddComponent<BlockDestructionHost>();
  // Each call registers both blocks, so the host ends up with four entries: tower with flag, top
  // with antenna, and flag and antenna without branches. The other tower pieces are not registered
  // with it.
  host->AddChildBranch(tower, flag);
  host->AddChildBranch(top, antenna);
  // CheckValidity rejects a structure if one block names a different host, so these must be set
  // before its first run, whose result is kept.
  for (BlockDestructionBase* block : {static_cast<BlockDestructionBase*>(tower), static_cast<BlockDestructionBase*>(top),
                                      static_cast<BlockDestructionBase*>(flag), static_cast<BlockDestructionBase*>(antenna)})
    block->HostContainer = host;

  auto* player = Engine::GameObject::Create("Player");
  player->transform()->SetPosition({0.0f, 1.0f, 0.0f});
  player->AddComponent<Engine::CharacterController>();
  player->AddComponent<Global::MyBasicFPC>();
  auto* head = Engine::GameObject::Create("Head");
  head->transform()->SetParent(player->transform(), false);
  head->transform()->SetLocalPosition({0.0f, 0.6f, 0.0f});
  head->AddComponent<Global::CameraMoveWithMouse>();
  auto* shoot = head->AddComponent<Global::ShootScript>();
  // Shots start ahead of the player's own capsule.
  auto* muzzle = Engine::GameObject::Create("Muzzle");
  muzzle->transform()->SetParent(head->transform(), false);
  muzzle->transform()->SetLocalPosition({0.0f, 0.0f, 0.8f});
  shoot->ShootPoint = muzzle->transform();
  shoot->ProjectileSpeed = 30;
  shoot->Projectile = Engine::Template(
      [] {
        auto* shot = Engine::GameObject::Create("Projectile");
        shot->AddComponent<Engine::SphereCollider>()->SetRadius(0.1f);
        shot->AddComponent<::Projectile>();
        shot->AddComponent<Global::ProjectileStats>()->Damage = 1.0f;
        return shot;
      },
      "Projectile");
}

}  // namespace

void RegisterShatterLab() { Engine::SceneManager::RegisterScene(kShatterLabScene, BuildLab); }

int RunShatterLabHeadless(std::ostream& out) {
  Engine::RunOptions options;
  options.manualClock = true;
  options.batchMode = true;
  Engine::Runtime runtime(options);
  // Registration needs the running engine's scene list, so it follows the Runtime's construction,
  // and it precedes Boot, which looks the scene up by name.
  RegisterShatterLab();
  runtime.Boot(kShatterLabScene);
  constexpr float kFrame = 1.0f / 60.0f;
  runtime.Step(kFrame);
  Engine::Transform* head = Engine::GameObject::Find("Player/Head")->transform();
  const BlockDestructionParent* tower = Engine::GameObject::Find("Tower")->GetComponent<BlockDestructionParent>();
  // Shared by pieces and fallen groups, so each is printed once, under the shot after which it was
  // first seen.
  std::set<const Engine::Object*> reported;
  // Aim at the tower's lower layers one after another and click.
  const Engine::Vector3 aims[] = {{0.0f, 1.5f, 6.0f}, {-1.0f, 1.5f, 6.0f}, {0.0f, 0.5f, 6.0f}, {-1.0f, 0.5f, 6.0f}};
  int shot = 0;
  for (const Engine::Vector3& aim : aims) {
    head->SetRotation(Engine::LookRotation(aim - head->position()));
    // The button is held for one frame and released before the next steps, so each aim produces a
    // fresh press. The 90 frames at 1/60 s then give the shot and the debris 1.5 s to act.
    Engine::InputSystem::Current().FeedMouseButton(0, true);
    runtime.Step(kFrame);
    Engine::InputSystem::Current().FeedMouseButton(0, false);
    runtime.StepFrames(90, kFrame);
    out << "shot " << ++shot << ":\n";
    for (BlockDestructionChild* piece : runtime.world().FindObjectsOfType<BlockDestructionChild>())
      if (piece->Destroyed && reported.insert(piece).second) out << "  broke " << piece->gameObject()->name() << '\n';
    // Groups are recognised by object name. The child count is tested before the insert, so a
    // group still empty now can be reported after a later shot.
    for (Engine::Rigidbody* body : runtime.world().FindObjectsOfType<Engine::Rigidbody>())
      if (Engine::GameObject* go = body->gameObject();
          go->name() == "Limb Breakaway" && go->transform()->childCount() > 0 && reported.insert(go).second) {
        out << "  group fell:";
        for (const Engine::Transform* child : go->transform()->children()) out << ' ' << child->gameObject()->name();
        out << '\n';
      }
  }
  out << "full separation: " << (tower->HasFullSeperation ? "yes" : "no") << '\n';
  return 0;
}

}  // namespace Orvane::Shatter
