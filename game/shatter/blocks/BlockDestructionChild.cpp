// Damage processing and destruction report of a piece.
#include "game/shatter/blocks/BlockDestructionChild.h"

#include "game/shatter/host/BlockDestructionHost.h"

namespace Orvane::Shatter {

void BlockDestructionChild::ProcessDamage() {
  if (!Destructible) return;
  if (DamageReceived > 0.0f) {
    Health -= DamageReceived;
    DamageReceived = 0.0f;
  }
  if (Health <= 0.0f && !Destroyed) {
    NotifyDestruction();
    InitiateBreak(nullptr);
  }
}

void BlockDestructionChild::NotifyDestruction() {
  if (BreakTriggered) {
    const auto trigger = BreakTriggered;  // the call may replace it
    trigger(this);
  }
  if (BlockDestructionHost* host = HostContainer.get()) host->NotifyHostOfDestruction(this);
}

}  // namespace Orvane::Shatter
