// Button: raises onClick when a press and a release both land on it (see EventSystem).
#pragma once

#include "engine/async/Event.h"
#include "engine/core/Component.h"

namespace Engine::UI {

class Button final : public Component {
 public:
  Button() : Component(0) {}

  Event<> onClick;
  bool interactable = true;

  // Clicks it as the pointer would: only when interactable, enabled and active.
  void Press() {
    if (IsClickable()) onClick();
  }
  bool IsClickable() const { return interactable && isActiveAndEnabled(); }
};

}  // namespace Engine::UI
