// InitScene: loads the game scene in the background behind a filling bar and lets it replace
// the loading scene as soon as the data is in (the engine holds progress at 0.9 until then).
#pragma once

#include <string>

#include "engine/async/Routine.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"

class InitScene : public Engine::Component {
 public:
  Engine::Ref<Engine::UI::Image> image;  // the fill bar, 0 to 1
  std::string sceneName;                 // the scene to load

  void Start() override;
  Engine::Routine LoadYourAsyncScene();
};
