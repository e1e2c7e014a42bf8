// Scene contents of the game shell, as the scene files of the original laid them out.
#include "game/shell/scenes/ShellScenes.h"

#include "engine/core/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/shell/startup/GameManager.h"
#include "game/shell/startup/InitScene.h"
#include "game/shell/startup/SceneAnchors.h"
#include "game/shell/startup/ZelSDKInit.h"

namespace ShellScenes {
namespace {

// Builds the two scenes of the shell and registers them by name. The builder for "Loading" creates
// the managers, then a bar whose InitScene component loads the scene registered as kGame. The
// builder for "Game" creates the screens and hands them to the gameplay's content function. Both
// sides must use the same scene name, or the loader finds nothing to load.
Engine::GameObject* UiChild(const char* name, Engine::Transform& parent) {
  auto* go = Engine::GameObject::Create(name);
  go->transform()->SetParent(&parent, false);
  go->AddComponent<Engine::UI::RectTransform>();
  return go;
}

void BuildLoading(Engine::Scene&) {
  Engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  Engine::GameObject::Create("ZelSDKInit")->AddComponent<ZelSDKInit>();

  auto* canvasObject = Engine::GameObject::Create("LoadingCanvas");
  canvasObject->AddComponent<Engine::UI::Canvas>();
  auto* bar = UiChild("LoadingBar", *canvasObject->transform());
  bar->GetComponent<Engine::UI::RectTransform>()->SetSizeDelta({800.0f, 60.0f});
  // The fill amount is the visible share of the width: 0.5 shows 400 of the 800 units.
  auto* fill = bar->AddComponent<Engine::UI::Image>();
  fill->type = Engine::UI::ImageType::Filled;
  fill->fillMethod = Engine::UI::FillMethod::Horizontal;
  fill->SetFillAmount(0.0f);

  auto* loader = canvasObject->AddComponent<InitScene>();
  // InitScene reads both fields in its routine, which starts from Start and first waits a frame,
  // so setting them after AddComponent is early enough.
  loader->image = fill;
  loader->sceneName = kGame;
}

void BuildGame(Engine::Scene& scene, const GameContent& content) {
  auto* ui = Engine::GameObject::Create("UIManager")->AddComponent<UIManager>();
  auto screen = [](const char* name) {
    auto* go = Engine::GameObject::Create(name);
    go->AddComponent<Engine::UI::Canvas>();
    return go;
  };
  ui->StartCanvas = screen("StartCanvas")->AddComponent<StartCanvas>();
  ui->GamePlayCanvas = screen("GamePlayCanvas")->AddComponent<GamePlayCanvas>();
  ui->EndCanvas = screen("EndCanvas")->AddComponent<EndCanvas>();
  Engine::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
  // Comes last because the content receives the screen references set above. An empty function
  // would throw when called, so without content the scene keeps only its anchors.
  if (content) content(scene, *ui);
}

}  // namespace

void Register(GameContent content, GameStage stage) {
  Engine::SceneManager::RegisterScene(kLoading, BuildLoading);
  // The closure owns the content and passes it on by const reference, so building the scene again
  // finds it intact.
  Engine::SceneManager::RegisterScene(
      kGame, [content = std::move(content)](Engine::Scene& scene) { BuildGame(scene, content); }, {}, std::move(stage));
}

}  // namespace ShellScenes
