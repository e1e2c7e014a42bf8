// Small scenes for the gameplay tests: cubes on the cube layer, a boss manager with a bar and
// a coin spawner, a main camera. Each test builds only what it needs.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "EngineTestSupport.h"
#include "engine/camera/Camera.h"
#include "engine/physics/Physics.h"
#include "engine/rendering/MeshRenderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/play/boss/BossCube.h"
#include "game/play/boss/BossCubeManager.h"
#include "game/play/boss/ProgressBar.h"
#include "game/play/coins/Coin.h"
#include "game/play/coins/CoinSpawner.h"
#include "game/play/level/GameScene.h"
#include "game/play/missile/Missile.h"

namespace PlayTest {

class PlayFixture : public EngineTest::EngineFixture {
 protected:
  PlayFixture() {
    cubeLayer = GameScene::EnsureCubeLayer();
    cubeMask = Engine::LayerMask(1u << cubeLayer);
  }

  // Steps frames until the game scene is active (its loading bar takes a few frames; at most
  // 10 s), then two more, so that its objects have started.
  void FramesUntilGame() {
    for (int i = 0; i < 600 && Engine::SceneManager::GetActiveScene()->name() != "Game"; ++i) Frame();
    Frames(2);
  }

  BossCube* Cube(const Engine::Vector3& position, float size = 1.0f) {
    Engine::GameObject* go = Engine::CreatePrimitive(Engine::PrimitiveType::Cube, "Cube");
    go->SetLayer(cubeLayer);
    go->transform()->SetPosition(position);
    go->transform()->SetLocalScale(Engine::Vector3(size));
    return go->AddComponent<BossCube>();
  }
  // A flat nx × ny sheet of unit cubes at z, centred on x = y = 0.
  std::vector<BossCube*> Sheet(int nx, int ny, float z = 0.0f) {
    std::vector<BossCube*> cubes;
    for (int x = 0; x < nx; ++x)
      for (int y = 0; y < ny; ++y)
        cubes.push_back(Cube({static_cast<float>(x - nx / 2), static_cast<float>(y - ny / 2), z}));
    return cubes;
  }

  Engine::Camera* MainCamera(const Engine::Vector3& position = {0.0f, 0.0f, -20.0f}) {
    Engine::GameObject* go = Engine::GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    go->transform()->SetPosition(position);
    return go->AddComponent<Engine::Camera>();
  }

  Engine::UI::Image* FillImage(const char* name, Engine::Transform& parent) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    go->transform()->SetParent(&parent, false);
    go->AddComponent<Engine::UI::RectTransform>();
    return go->AddComponent<Engine::UI::Image>();
  }

  // A coin spawner with `points` spawn points and a counter, on a screen canvas.
  CoinSpawner* Spawner(int points) {
    Engine::GameObject* canvas = Engine::GameObject::Create("Canvas");
    canvas->AddComponent<Engine::UI::Canvas>();
    auto point = [&](const char* name, const Engine::Vector3& at) {
      Engine::GameObject* go = Engine::GameObject::Create(name);
      go->transform()->SetParent(canvas->transform(), false);
      go->transform()->SetPosition(at);
      return go->transform();
    };
    auto* spawner = Engine::GameObject::Create("CoinSpawner")->AddComponent<CoinSpawner>();
    spawner->transform()->SetParent(canvas->transform(), false);
    spawner->firstPoint = point("First", {100.0f, 100.0f, 0.0f});
    spawner->target = point("Counter", {900.0f, 1800.0f, 0.0f});
    for (int i = 0; i < points; ++i) spawner->spawnPoints.emplace_back(point("Spawn", {200.0f + 50.0f * i, 300.0f, 0.0f}));
    spawner->coinTemplate = Engine::TemplateOf<Coin>([] {
      Engine::GameObject* go = Engine::GameObject::Create("Coin");
      go->AddComponent<Coin>();
      return go;
    });
    Engine::GameObject* text = Engine::GameObject::Create("CoinText");
    spawner->coinText = text->AddComponent<Engine::UI::Text>();
    return spawner;
  }

  // The boss manager with its bar (fill, delayed fill) and a one-point coin spawner.
  BossCubeManager* Manager(int coinPoints = 1) {
    auto* manager = Engine::GameObject::Create("BossCubeManager")->AddComponent<BossCubeManager>();
    Engine::GameObject* barObject = Engine::GameObject::Create("Bar");
    auto* bar = barObject->AddComponent<ProgressBar>();
    bar->fillImage = FillImage("Fill", *barObject->transform());
    bar->fillImageDelayed = FillImage("Delayed", *barObject->transform());
    bar->coinSpawner = Spawner(coinPoints);
    manager->progressBar = bar;
    return manager;
  }

  static int Bodies(const std::vector<BossCube*>& cubes) {
    int n = 0;
    for (const BossCube* c : cubes) n += static_cast<int>(c->gameObject()->GetComponents<Engine::Rigidbody>().size());
    return n;
  }

  int cubeLayer = 0;
  Engine::LayerMask cubeMask;
};

}  // namespace PlayTest
