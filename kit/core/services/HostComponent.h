// The host service's scene component: forwards the engine's frame and application callbacks as
// events and drains the main-thread queue right after the per-frame event.
#pragma once

#include "engine/async/Event.h"
#include "engine/core/Component.h"

namespace Tamrel::Engine {

class HostComponent final : public ::Engine::Component {
 public:
  ::Engine::Event<> FrameUpdateEvent;
  ::Engine::Event<> LateFrameUpdateEvent;
  ::Engine::Event<bool> ApplicationPauseEvent;
  ::Engine::Event<bool> ApplicationFocusEvent;
  ::Engine::Event<> ApplicationQuitEvent;
  ::Engine::Event<> DisableEvent;

  // Once detached (the service stopped) the component raises nothing more.
  void Detach() { detached_ = true; }

  void Update() override;
  void LateUpdate() override;
  void OnApplicationPause(bool pause) override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationQuit() override;
  void OnDisable() override;

 private:
  bool detached_ = false;
};

}  // namespace Tamrel::Engine
