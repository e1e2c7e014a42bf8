// Identity, host check, breaking free and removal of blocks.
#include "game/shatter/core/BlockDestructionBase.h"

#include "engine/log/Debug.h"
#include "game/shatter/core/Guid.h"
#include "game/shatter/host/BlockDestructionHost.h"

namespace Orvane::Shatter {

// Gives a block its identity, checks its link to the host and carries out its removal. BreakFree
// either hands the block to a parent or turns it into a falling body, and then schedules
// destruction through WaitUntillSleep or DestroyOnDelay.
std::string BlockDestructionBase::GenerateID() {
  ID = NewGuidText();
  return ID;
}

std::string BlockDestructionBase::GenerateID(GuidSource& source) {
  ID = source.Next();
  return ID;
}

bool BlockDestructionBase::ConfirmRegisteredWithHost() {
  BlockDestructionHost* host = HostContainer.get();
  if (!host) return false;
  if (host->ConfirmRegistered(this)) return true;
  Engine::Debug::LogWarning(gameObject()->name() + " / Failed to validate with Host block.", this);
  return false;
}

void BlockDestructionBase::DestroyOnDelay() { Engine::Object::Destroy(gameObject(), DestroyTime); }

Engine::Routine BlockDestructionBase::WaitUntillSleep() {
  if (Engine::Ref<Engine::Rigidbody> body = rigidbodyRef; body.get()) {
    // The predicate also holds once the body is gone, so the wait ends instead of hanging on a
    // body that no longer exists.
    auto asleep = [body] {
      const Engine::Rigidbody* b = body.get();
      return !b || b->IsSleeping();
    };
    co_await Engine::WaitUntil(asleep);
  }
  Engine::Object::Destroy(gameObject());
}

void BlockDestructionBase::BreakFree(Engine::Transform* parent) {
  Destroyed = true;
  if (parent) {
    transform()->SetParent(parent, true);
    return;
  }
  transform()->SetParent(nullptr, true);
  Engine::Rigidbody* body = GetComponent<Engine::Rigidbody>();
  if (!body) body = gameObject()->AddComponent<Engine::Rigidbody>();
  // Must be set before the routine starts: WaitUntillSleep reads it, and an empty reference would
  // skip the wait and destroy the block at once.
  rigidbodyRef = body;
  body->SetUseGravity(true);
  body->SetIsKinematic(false);
  body->SetSleepThreshold(0.001f);
  if (DestroyOnSleep)
    StartCoroutine(WaitUntillSleep());
  else
    DestroyOnDelay();
}

}  // namespace Orvane::Shatter
