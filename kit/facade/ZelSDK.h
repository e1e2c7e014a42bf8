// ZelSDK: the publisher kit's facade, one scene component that lives for the whole run.
// For now it comes into being (StartZelSDK creates the persistent "ZelSDK" object once, and once
// that object is destroyed the facade stays dead for the rest of the process) and learns where
// this run's servers are.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "kit/facade/KitServers.h"

namespace Vantorq::HyperCasual {

class ZelSDK : public ::Engine::Component {
 public:
  // Idempotent: does nothing when the facade is dead or already exists.
  static void StartZelSDK();
  // The facade, started on demand; null once the facade is dead.
  static ZelSDK* Instance();

  // Points the kit at `servers` for this run; call before StartZelSDK. The configuration's
  // server settings are overridden in memory for the run and never stored; the packaged
  // settings stay as they are. Throws std::invalid_argument for an empty base.
  static void UseServers(KitServers servers);
  // The servers of this run; empty when the packaged settings are used.
  static const KitServers& Servers() { return servers; }

  void OnDestroy() override;

  // Forgets the class-level state between independent runs in one process (tests only).
  static void ResetClassStateForTests();

 private:
  static ::Engine::Ref<ZelSDK> instance;
  static bool wasDestroyed;
  static KitServers servers;
};

}  // namespace Vantorq::HyperCasual
