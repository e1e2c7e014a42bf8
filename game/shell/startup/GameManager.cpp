// Single-instance rule and run-wide settings.
#include "game/shell/startup/GameManager.h"

#include "engine/core/GameObject.h"
#include "engine/runtime/Application.h"

void GameManager::Awake() {
  if (instance && instance.get() != this) {
    Engine::Object::Destroy(this);  // only the component; its object stays
    return;
  }
  instance = this;
  Engine::Object::DontDestroyOnLoad(gameObject());
  Engine::Application::SetTargetFrameRate(60);
  Engine::Screen::SetSleepTimeout(Engine::SleepTimeout::NeverSleep);
}
