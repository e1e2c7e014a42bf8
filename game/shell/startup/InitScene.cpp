// The loading routine.
#include "game/shell/startup/InitScene.h"

#include "engine/scene/SceneManager.h"

void InitScene::Start() { StartCoroutine(LoadYourAsyncScene()); }

Engine::Routine InitScene::LoadYourAsyncScene() {
  co_await Engine::NextFrame();
  const auto operation = Engine::SceneManager::LoadSceneAsync(sceneName);
  operation->SetAllowSceneActivation(false);
  while (!operation->isDone()) {
    image->SetFillAmount(operation->progress());
    if (operation->progress() >= 0.9f) operation->SetAllowSceneActivation(true);
    co_await Engine::NextFrame();
  }
}
