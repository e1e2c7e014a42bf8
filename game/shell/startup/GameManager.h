// GameManager: the one game manager of the run. The first instance survives scene loads and
// fixes the frame rate (60) and the screen's sleep (never); a later one removes itself.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class GameManager : public Engine::Component {
 public:
  static GameManager* Instance() { return instance.get(); }

  void Awake() override;

 private:
  static inline Engine::Ref<GameManager> instance;
};
