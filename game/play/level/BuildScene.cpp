// The game scene as a whole, and its screen: demolition bar, coin burst and counter, wallet,
// crosshair, joystick, launch button and tutorial hand.
#include "engine/camera/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/play/boss/BossCubeJoint.h"
#include "game/play/boss/BossCubeManager.h"
#include "game/play/boss/DemolishProgress.h"
#include "game/play/boss/ProgressBar.h"
#include "game/play/coins/Coin.h"
#include "game/play/coins/CoinSpawner.h"
#include "game/play/coins/CurrencyCanvas.h"
#include "game/play/controls/Hand.h"
#include "game/play/controls/JoystickHandle.h"
#include "game/play/controls/LaunchButton.h"
#include "game/play/controls/TouchManager.h"
#include "game/play/copter/Copter.h"
#include "game/play/copter/CopterGun.h"
#include "game/play/level/GameScene.h"
#include "game/play/level/LevelAuthoring.h"
#include "game/shell/startup/CameraController.h"
#include "game/shell/startup/SceneAnchors.h"
#include "game/shell/utility/NumberExtensions.h"

namespace GameScene {
namespace {

using Engine::GameObject;
using Engine::Vector2;
using Engine::UI::RectTransform;

constexpr Vector2 kTop{0.5f, 1.0f};
constexpr Vector2 kCentre{0.5f, 0.5f};
constexpr Vector2 kBottom{0.5f, 0.0f};

RectTransform* Widget(const char* name, Engine::Transform& parent, Vector2 anchor, Vector2 position, Vector2 size) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetParent(&parent, false);
  auto* rect = go->AddComponent<RectTransform>();
  rect->Set(anchor, anchor, kCentre, position, size);
  return rect;
}

Engine::UI::Image* Picture(RectTransform& rect, const char* sprite, const Engine::Color& color, bool filled = false) {
  auto* image = rect.gameObject()->AddComponent<Engine::UI::Image>();
  image->sprite = sprite;
  image->color = color;
  image->raycastTarget = false;
  if (filled) {
    image->type = Engine::UI::ImageType::Filled;
    image->fillMethod = Engine::UI::FillMethod::Horizontal;
  }
  return image;
}

Engine::UI::Text* Label(RectTransform& rect, int size) {
  auto* text = rect.gameObject()->AddComponent<Engine::UI::Text>();
  text->fontSize = size;
  text->alignment = Engine::UI::TextAnchor::MiddleCenter;
  text->color = Engine::Colors::white;
  text->raycastTarget = false;
  return text;
}

Engine::TemplateOf<Coin> CoinTemplate() {
  return Engine::TemplateOf<Coin>(
      [] {
        GameObject* go = GameObject::Create("Coin");
        auto* rect = go->AddComponent<RectTransform>();
        rect->SetSizeDelta({64.0f, 64.0f});
        Picture(*rect, "coin", {1.0f, 0.84f, 0.0f, 1.0f});
        go->AddComponent<Coin>();
        return go;
      },
      "Coin");
}

}  // namespace

void Build(const Level& level, UIManager& ui) {
  GameObject* cameraObject = GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->AddComponent<Engine::Camera>();
  cameraObject->transform()->SetPosition(level.cameraPosition);
  cameraObject->transform()->LookAt(level.cameraLookAt);

  auto* manager = GameObject::Create("BossCubeManager")->AddComponent<BossCubeManager>();
  BuildBoss(level, *manager);

  // The play screen lives on the shell's game-play canvas.
  Engine::Transform& screen = ui.GamePlayCanvas ? *ui.GamePlayCanvas->transform() : *GameObject::Create("GamePlayCanvas")->transform();
  if (!screen.GetComponent<Engine::UI::Canvas>()) screen.gameObject()->AddComponent<Engine::UI::Canvas>();

  RectTransform* barRect = Widget("DemolishProgress", screen, kTop, {0.0f, -120.0f}, {800.0f, 48.0f});
  barRect->gameObject()->AddComponent<DemolishProgress>();
  Picture(*barRect, "bar_back", {0.1f, 0.1f, 0.1f, 0.8f});
  RectTransform* delayedRect = Widget("FillDelayed", *barRect->transform(), kCentre, {0.0f, 0.0f}, {800.0f, 48.0f});
  RectTransform* fillRect = Widget("Fill", *barRect->transform(), kCentre, {0.0f, 0.0f}, {800.0f, 48.0f});
  auto* bar = barRect->gameObject()->AddComponent<ProgressBar>();
  bar->fillImageDelayed = Picture(*delayedRect, "bar_fill", {1.0f, 1.0f, 1.0f, 1.0f}, true);
  bar->fillImage = Picture(*fillRect, "bar_fill", {0.9f, 0.2f, 0.2f, 1.0f}, true);
  manager->progressBar = bar;

  RectTransform* counterRect = Widget("CoinCounter", screen, kTop, {330.0f, -220.0f}, {72.0f, 72.0f});
  Picture(*counterRect, "coin", {1.0f, 0.84f, 0.0f, 1.0f});
  RectTransform* counterText = Widget("CoinText", screen, kTop, {430.0f, -220.0f}, {140.0f, 72.0f});
  RectTransform* spawnerRect = Widget("CoinSpawner", screen, kCentre, {0.0f, 0.0f}, {0.0f, 0.0f});
  auto* spawner = spawnerRect->gameObject()->AddComponent<CoinSpawner>();
  spawner->firstPoint = barRect->transform();
  spawner->target = counterRect->transform();
  spawner->coinTemplate = CoinTemplate();
  spawner->coinAmount = level.coinStartAmount;
  spawner->coinText = Label(*counterText, 48);
  spawner->coinText->text = IntegerExtensions::LargeIntToString(level.coinStartAmount);
  for (std::size_t i = 0; i < level.coinSpawnPoints.size(); ++i) {
    RectTransform* point = Widget("CoinSpawnPoint", *spawnerRect->transform(), kCentre, level.coinSpawnPoints[i], {0.0f, 0.0f});
    spawner->spawnPoints.emplace_back(point->transform());
  }
  bar->coinSpawner = spawner;

  GameObject* walletObject = GameObject::Create("CurrencyCanvas");
  walletObject->AddComponent<Engine::UI::Canvas>()->sortingOrder = 1;
  RectTransform* walletText = Widget("CurrencyText", *walletObject->transform(), kTop, {-380.0f, -220.0f}, {200.0f, 72.0f});
  auto* wallet = walletObject->AddComponent<CurrencyCanvas>();
  wallet->CurrencyText = Label(*walletText, 48);
  ui.CurrencyCanvas = wallet;

  RectTransform* crosshair = Widget("Crosshair", screen, kCentre, {0.0f, 0.0f}, {96.0f, 96.0f});
  Picture(*crosshair, "crosshair", Engine::Colors::white);
  RectTransform* base = Widget("JoystickBackground", screen, kBottom, {-200.0f, 330.0f}, {300.0f, 300.0f});
  Picture(*base, "joystick_base", {1.0f, 1.0f, 1.0f, 0.5f});
  RectTransform* knob = Widget("JoystickHandle", *base->transform(), kCentre, {0.0f, 0.0f}, {120.0f, 120.0f});
  Picture(*knob, "joystick_knob", Engine::Colors::white);
  auto* joystick = base->gameObject()->AddComponent<JoystickHandle>();
  joystick->background = base;
  joystick->handle = knob;
  joystick->crosshair = crosshair;

  CopterGun* gun = BuildCopter(level, *crosshair->transform());
  gun->joysticTransform = base->transform();

  RectTransform* buttonRect = Widget("LaunchButton", screen, kBottom, {260.0f, 330.0f}, {220.0f, 220.0f});
  Picture(*buttonRect, "launch_button", {0.9f, 0.3f, 0.1f, 1.0f});
  buttonRect->gameObject()->AddComponent<Engine::UI::Button>();
  RectTransform* chargeRect = Widget("LaunchFill", *buttonRect->transform(), kCentre, {0.0f, -130.0f}, {220.0f, 24.0f});
  RectTransform* handRect = Widget("Hand", screen, kCentre, {0.0f, 0.0f}, {140.0f, 140.0f});
  Picture(*handRect, "hand", Engine::Colors::white);
  auto* hand = handRect->gameObject()->AddComponent<Hand>();
  hand->joystickHandle = joystick;
  auto* button = buttonRect->gameObject()->AddComponent<LaunchButton>();
  button->fillImage = Picture(*chargeRect, "bar_fill", {1.0f, 0.9f, 0.2f, 1.0f}, true);
  button->fillImage->SetFillAmount(0.0f);
  button->hand = hand;
  button->copterGun = gun;
  gun->launchButton = button;

  GameObject::Create("TouchManager")->AddComponent<TouchManager>();
  auto* controller = GameObject::Create("CameraController")->AddComponent<CameraController>();
  controller->Copter = gun->GetComponentInParent<Copter>();

  // Last, so that it wakes after every collider of the boss is in the physics world.
  auto* authoring = GameObject::Create("LevelAuthoring")->AddComponent<LevelAuthoring>();
  authoring->manager = manager;
  if (GameObject* boss = manager->boss)
    for (BossCubeJoint* joint : boss->GetComponentsInChildren<BossCubeJoint>()) authoring->joints.emplace_back(joint);
}

}  // namespace GameScene
