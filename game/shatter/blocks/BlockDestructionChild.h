// A breakable piece: collects damage, breaks when its health runs out and lets its structure
// search for what broke off with it.
#pragma once

#include <functional>

#include "game/shatter/core/BlockDestructionBase.h"
#include "game/shatter/global/DamageInterface.h"

namespace Orvane::Shatter {

// One piece of a structure's grid (or a lone breakable block).
class BlockDestructionChild : public BlockDestructionBase, public Orvane::Global::DamageInterface {
 public:
  float Health = 1.0f;
  float DamageReceived = 0.0f;
  std::function<void(BlockDestructionChild*)> BreakTriggered;

  void Start() override { ConfirmRegisteredWithHost(); }
  void Update() override { ProcessDamage(); }

  // Damage is only collected here; it is applied at the next ProcessDamage.
  void ReceiveDamage(float damage) override { DamageReceived += damage; }
  void ProcessDamage() override;

  Engine::GameObject* RequestObject(bool) override { return gameObject(); }
  void InitiateBreak(Engine::Transform* parent) override { BreakFree(parent); }
  void NotifyDestruction() override;
};

}  // namespace Orvane::Shatter
