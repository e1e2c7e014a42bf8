// The loading routine.
#include "game/shell/startup/InitScene.h"

#include "engine/scene/SceneManager.h"

void InitScene::Start() { StartCoroutine(LoadYourAsyncScene()); }

Engine::Routine InitScene::LoadYourAsyncScene() {
  co_await Engine::NextFrame();
  const auto operation = Engine::SceneManager::LoadSceneAsync(sceneName);
  // An unknown name is the engine's error (it logs it); the bar then stays where it is.
  if (!operation || !Engine::SceneManager::IsRegistered(sceneName)) co_return;
  operation->SetAllowSceneActivation(false);
  while (!operation->isDone()) {
    if (Engine::UI::Image* bar = image) bar->SetFillAmount(operation->progress());
    if (operation->progress() >= 0.9f) operation->SetAllowSceneActivation(true);
    co_await Engine::NextFrame();
  }
}
