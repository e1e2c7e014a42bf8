// ZelSDK: the publisher kit's facade, one scene component that lives for the whole run.
// For now it only comes into being: StartZelSDK creates the persistent "ZelSDK" object once,
// and once that object is destroyed the facade stays dead for the rest of the process.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Vantorq::HyperCasual {

class ZelSDK : public ::Engine::Component {
 public:
  // Idempotent: does nothing when the facade is dead or already exists.
  static void StartZelSDK();
  // The facade, started on demand; null once the facade is dead.
  static ZelSDK* Instance();

  void OnDestroy() override;

  // Forgets the class-level state between independent runs in one process (tests only).
  static void ResetClassStateForTests();

 private:
  static ::Engine::Ref<ZelSDK> instance;
  static bool wasDestroyed;
};

}  // namespace Vantorq::HyperCasual
