// Base of every breakable block: identity, link to its host, breaking free under physics and
// removal afterwards.
#pragma once

#include <string>

#include "engine/async/Routine.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"

namespace Orvane::Shatter {

class BlockDestructionHost;
class GuidSource;

// A single piece or a structure of pieces. Kinds supply the first-frame and per-frame hooks
// (Start, Update), RequestObject, InitiateBreak and NotifyDestruction.
class BlockDestructionBase : public Engine::Component {
 public:
  bool Destructible = true;
  bool Destroyed = false;
  float DestroyTime = 30.0f;
  bool DestroyOnSleep = false;
  Engine::Ref<BlockDestructionHost> HostContainer;
  Engine::Ref<Engine::Rigidbody> rigidbodyRef;
  std::string ID;

  void Start() override = 0;
  void Update() override = 0;
  // The object that branch blocks are attached to when this block breaks.
  virtual Engine::GameObject* RequestObject(bool all) = 0;
  // Breaks free: moves under `parent`, or falls on its own body when `parent` is null.
  virtual void InitiateBreak(Engine::Transform* parent) = 0;
  // Tells the structure and the host that the block is gone.
  virtual void NotifyDestruction() = 0;

  const std::string& GetID() const { return ID; }
  // A new identity, replacing the old one: random, or the next one of `source`.
  std::string GenerateID();
  std::string GenerateID(GuidSource& source);
  bool ConfirmRegisteredWithHost();
  void DestroyOnDelay();
  Engine::Routine WaitUntillSleep();

 protected:
  // The part of InitiateBreak that every kind shares.
  void BreakFree(Engine::Transform* parent);
};

}  // namespace Orvane::Shatter
