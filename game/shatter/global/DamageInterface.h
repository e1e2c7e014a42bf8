// Damage entry point of breakable things: projectiles and weapons call it on what they hit.
#pragma once

namespace Orvane::Global {

// Something that takes damage: collected by ReceiveDamage, applied by ProcessDamage.
class DamageInterface {
 public:
  virtual ~DamageInterface() = default;
  virtual void ReceiveDamage(float damage) = 0;
  virtual void ProcessDamage() = 0;
};

}  // namespace Orvane::Global
