// The game scene as a whole, and its screen: demolition bar, coin burst and counter, wallet,
// crosshair, joystick, launch button and tutorial hand.
#include <limits>
#include <tuple>
#include <utility>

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
#include "game/play/controls/AimControl.h"
#include "game/play/controls/Hand.h"
#include "game/play/controls/JoystickHandle.h"
#include "game/play/controls/LaunchButton.h"
#include "game/play/controls/TouchManager.h"
#include "game/play/copter/Copter.h"
#include "game/play/copter/CopterGun.h"
#include "game/play/hud/BlastFeedback.h"
#include "game/play/hud/CoinSparkle.h"
#include "game/play/hud/FitLabel.h"
#include "game/play/hud/HudScaler.h"
#include "game/play/hud/SparkBurst.h"
#include "game/play/level/EndScreen.h"
#include "game/play/level/FocusPause.h"
#include "game/play/level/GameScene.h"
#include "game/play/level/LevelFlow.h"
#include "game/play/level/LevelAuthoring.h"
#include "game/shell/startup/CameraController.h"
#include "game/shell/startup/SceneAnchors.h"
#include "game/shell/utility/NumberExtensions.h"

namespace GameScene {
namespace {

using Engine::GameObject;
using Engine::Vector2;
using Engine::UI::RectTransform;

// Puts the level's scene together in one pass: camera, ground and boss, then the play screen,
// wallet, gun, launch button, flash, controls and level flow. Small helpers make the widgets, and
// Build wires the components to each other through their public fields. The order follows those
// links: an object is made before the one that points to it, and the boss's joints are handed over
// at the very end. The boss is either taken ready-made from the caller or built on the spot.
constexpr Vector2 kTop{0.5f, 1.0f};
constexpr Vector2 kCentre{0.5f, 0.5f};
constexpr Vector2 kBottom{0.5f, 0.0f};

RectTransform* Widget(const char* name, Engine::Transform& parent, Vector2 anchor, Vector2 position, Vector2 size) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetParent(&parent, false);
  auto* rect = go->AddComponent<RectTransform>();
  // Both anchors are the same point, so the size is fixed and position is the offset of the
  // widget's centre from that point; from kTop, a negative y goes down.
  rect->Set(anchor, anchor, kCentre, position, size);
  return rect;
}

Engine::UI::Image* Picture(RectTransform& rect, const char* sprite, const Engine::Color& color, bool filled = false) {
  auto* image = rect.gameObject()->AddComponent<Engine::UI::Image>();
  image->sprite = sprite;
  image->color = color;
  // Pictures let touches through by default, so decoration cannot cover a control; callers that
  // want touches switch this back on.
  image->raycastTarget = false;
  if (filled) {
    // A filled picture shows only a share of its width, set through the fill amount, which is what
    // the bars need.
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

// A counter's number: left-aligned beside its icon, its font shrinking to keep it in the box.
Engine::UI::Text* CounterLabel(RectTransform& rect, int size) {
  Engine::UI::Text* text = Label(rect, size);
  text->alignment = Engine::UI::TextAnchor::MiddleLeft;
  // The starting size is also the upper limit, so the font only ever shrinks from it.
  rect.gameObject()->AddComponent<FitLabel>()->maxFontSize = size;
  return text;
}

Engine::TemplateOf<Coin> CoinTemplate() {
  // The maker captures nothing, so the template can be kept after this function returns.
  return Engine::TemplateOf<Coin>(
      [] {
        GameObject* go = GameObject::Create("Coin");
        auto* rect = go->AddComponent<RectTransform>();
        rect->SetSizeDelta({64.0f, 64.0f});
        Picture(*rect, "coin", Engine::Colors::white);
        go->AddComponent<Coin>();
        return go;
      },
      "Coin");
}

Engine::UI::Button* TextButton(const char* name, Engine::Transform& parent, Vector2 position, const Engine::Color& color,
                               Engine::UI::Text*& label) {
  RectTransform* rect = Widget(name, parent, kCentre, position, {420.0f, 130.0f});
  // The picture has to take touches, or the button on the same object would get no presses.
  Picture(*rect, "button", color)->raycastTarget = true;
  auto* button = rect->gameObject()->AddComponent<Engine::UI::Button>();
  RectTransform* text = Widget("Label", *rect->transform(), kCentre, {0.0f, 0.0f}, {400.0f, 120.0f});
  // Handed back through the reference because callers set the text later, while the button itself
  // is the return value.
  label = Label(*text, 56);
  return button;
}

// The result panel on the shell's end canvas, drawn above the play screen and the wallet.
EndScreen* BuildEndScreen(UIManager& ui) {
  // The shell's canvas is used when there is one, so the components below are added only where
  // they are missing.
  GameObject* canvasObject = ui.EndCanvas ? ui.EndCanvas->gameObject() : GameObject::Create("EndCanvas");
  auto* canvas = canvasObject->GetComponent<Engine::UI::Canvas>();
  if (!canvas) canvas = canvasObject->AddComponent<Engine::UI::Canvas>();
  // Above the wallet and the flash, which both use 1.
  canvas->sortingOrder = 2;
  if (!canvasObject->GetComponent<HudScaler>()) canvasObject->AddComponent<HudScaler>();
  RectTransform* panel = Widget("EndPanel", *canvasObject->transform(), kCentre, {0.0f, 0.0f}, {760.0f, 900.0f});
  // The panel takes touches itself, so a press between its buttons does not reach the play screen
  // beneath it.
  Picture(*panel, "panel", {0.08f, 0.1f, 0.16f, 0.92f})->raycastTarget = true;
  auto* screen = canvasObject->AddComponent<EndScreen>();
  screen->panel = panel->gameObject();
  screen->title = Label(*Widget("Title", *panel->transform(), kCentre, {0.0f, 320.0f}, {700.0f, 100.0f}), 64);
  RectTransform* coinIcon = Widget("CoinIcon", *panel->transform(), kCentre, {-150.0f, 150.0f}, {96.0f, 96.0f});
  Picture(*coinIcon, "coin", Engine::Colors::white);
  screen->coins = CounterLabel(*Widget("Coins", *panel->transform(), kCentre, {80.0f, 150.0f}, {360.0f, 100.0f}), 64);
  Engine::UI::Text* label = nullptr;
  screen->doubleButton = TextButton("DoubleButton", *panel->transform(), {0.0f, -60.0f}, {0.2f, 0.6f, 0.25f, 1.0f}, label);
  // Saved before the next TextButton call, which overwrites label with its own text.
  screen->doubleLabel = label;
  screen->nextButton = TextButton("NextButton", *panel->transform(), {0.0f, -260.0f}, {0.9f, 0.45f, 0.1f, 1.0f}, label);
  label->text = "Next";
  return screen;
}

// The boss's cells as a box: where the player may put the gun's target.
std::pair<Engine::Vector3, Engine::Vector3> BossBox(const Level& level) {
  // With no blocks there is nothing to measure, so the box is one unit each way around the boss's
  // position.
  if (level.blocks.empty()) return {level.bossPosition, Engine::Vector3(1.0f)};
  // Starting from the inverted extremes lets the first block set both corners.
  Engine::Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  for (const LevelBlock& b : level.blocks) {
    const Engine::Vector3 first = level.CellPosition(b.origin[0], b.origin[1], b.origin[2]);
    // The last cell is origin + count - 1; leaving out the -1 would make the box a cell too long.
    const Engine::Vector3 last =
        level.CellPosition(b.origin[0] + b.count[0] - 1, b.origin[1] + b.count[1] - 1, b.origin[2] + b.count[2] - 1);
    // Both corners are tested for both bounds, so the result holds whichever way the grid runs
    // along an axis.
    lo = glm::min(lo, glm::min(first, last));
    hi = glm::max(hi, glm::max(first, last));
  }
  // The corners are cell centres, so half a cube reaches the outer faces and the other half is
  // margin: 3 cells of size 0.5 give 0.5 + 0.5 = 1.0, against a true half width of 0.75.
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f + level.cubeSize};
}

}  // namespace

// Either ui canvas may be unset, in which case a new one is made, and prepared may be null. A
// prepared boss without its root counts as none and the boss is built here.
void Build(const Level& level, UIManager& ui, PreparedBoss* prepared) {
  GameObject* cameraObject = GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->AddComponent<Engine::Camera>();
  cameraObject->transform()->SetPosition(level.cameraPosition);
  cameraObject->transform()->LookAt(level.cameraLookAt);

  BuildGround(level);
  auto* manager = GameObject::Create("BossCubeManager")->AddComponent<BossCubeManager>();
  if (prepared && prepared->root) {
    // The manager gets its boss before the root is switched on, because switching it on wakes the
    // cubes.
    manager->boss = prepared->root;
    prepared->root->SetActive(true);
  } else {
    BuildBoss(level, *manager);
  }

  // The play screen lives on the shell's game-play canvas.
  Engine::Transform& screen = ui.GamePlayCanvas ? *ui.GamePlayCanvas->transform() : *GameObject::Create("GamePlayCanvas")->transform();
  if (!screen.GetComponent<Engine::UI::Canvas>()) screen.gameObject()->AddComponent<Engine::UI::Canvas>();
  screen.gameObject()->AddComponent<HudScaler>();

  RectTransform* barRect = Widget("DemolishProgress", screen, kTop, {0.0f, -120.0f}, {800.0f, 48.0f});
  barRect->gameObject()->AddComponent<DemolishProgress>();
  Picture(*barRect, "bar_back", {0.1f, 0.1f, 0.1f, 0.8f});
  // Made before Fill so that it lies under it: both have the same size and place, and the white
  // shows only where the red one is shorter.
  RectTransform* delayedRect = Widget("FillDelayed", *barRect->transform(), kCentre, {0.0f, 0.0f}, {800.0f, 48.0f});
  RectTransform* fillRect = Widget("Fill", *barRect->transform(), kCentre, {0.0f, 0.0f}, {800.0f, 48.0f});
  auto* bar = barRect->gameObject()->AddComponent<ProgressBar>();
  bar->fillImageDelayed = Picture(*delayedRect, "bar_fill", {1.0f, 1.0f, 1.0f, 1.0f}, true);
  bar->fillImage = Picture(*fillRect, "bar_fill", {0.9f, 0.2f, 0.2f, 1.0f}, true);
  manager->progressBar = bar;

  RectTransform* counterRect = Widget("CoinCounter", screen, kTop, {250.0f, -220.0f}, {72.0f, 72.0f});
  Picture(*counterRect, "coin", Engine::Colors::white);
  // The box runs from 290 to 510 right of the centre: it starts 4 past the icon's edge at 286 and
  // ends 30 short of the reference screen's edge at 540.
  RectTransform* counterText = Widget("CoinText", screen, kTop, {400.0f, -220.0f}, {220.0f, 72.0f});
  RectTransform* spawnerRect = Widget("CoinSpawner", screen, kCentre, {0.0f, 0.0f}, {0.0f, 0.0f});
  auto* spawner = spawnerRect->gameObject()->AddComponent<CoinSpawner>();
  spawner->firstPoint = barRect->transform();
  spawner->target = counterRect->transform();
  spawner->coinTemplate = CoinTemplate();
  // Set while the scene is being built, so CoinSparkle::Start takes it as already seen and the
  // starting amount sets off no sparkle.
  spawner->coinAmount = level.coinStartAmount;
  spawner->coinText = CounterLabel(*counterText, 48);
  spawner->coinText->text = IntegerExtensions::LargeIntToString(level.coinStartAmount);
  for (std::size_t i = 0; i < level.coinSpawnPoints.size(); ++i) {
    // The parent has no size and sits at the screen's centre, so the level's spawn points are
    // offsets from there.
    RectTransform* point = Widget("CoinSpawnPoint", *spawnerRect->transform(), kCentre, level.coinSpawnPoints[i], {0.0f, 0.0f});
    spawner->spawnPoints.emplace_back(point->transform());
  }
  bar->coinSpawner = spawner;
  // A child of the counter's icon, so the star moves along with the icon's bounce.
  RectTransform* starRect = Widget("CoinSparkle", *counterRect->transform(), kCentre, {14.0f, 14.0f}, {72.0f, 72.0f});
  auto* sparkle = starRect->gameObject()->AddComponent<CoinSparkle>();
  sparkle->spawner = spawner;
  sparkle->star = Picture(*starRect, "sparkle", {1.0f, 1.0f, 0.85f, 0.0f});
  sparkle->icon = counterRect->transform();
  // Size and speed are small because these sparks fly only sparkDistance, 2 units by default, in
  // front of the camera; the blast's sparks are ten times larger.
  sparkle->sparks = SparkBurst::Create("CoinSparks", {.count = 14, .speed = 0.45f, .size = 0.035f, .lifetime = 0.35f,
                                                      .color = {1.0f, 0.92f, 0.45f, 1.0f}});

  GameObject* walletObject = GameObject::Create("CurrencyCanvas");
  // Over the play screen, under the end panel's 2.
  walletObject->AddComponent<Engine::UI::Canvas>()->sortingOrder = 1;
  walletObject->AddComponent<HudScaler>();
  RectTransform* walletIcon = Widget("WalletIcon", *walletObject->transform(), kTop, {-480.0f, -220.0f}, {72.0f, 72.0f});
  Picture(*walletIcon, "wallet", Engine::Colors::white);
  RectTransform* walletText = Widget("CurrencyText", *walletObject->transform(), kTop, {-320.0f, -220.0f}, {220.0f, 72.0f});
  auto* wallet = walletObject->AddComponent<CurrencyCanvas>();
  wallet->CurrencyText = CounterLabel(*walletText, 48);
  ui.CurrencyCanvas = wallet;

  RectTransform* crosshair = Widget("Crosshair", screen, kCentre, {0.0f, 0.0f}, {96.0f, 96.0f});
  Picture(*crosshair, "crosshair", Engine::Colors::white);
  RectTransform* base = Widget("JoystickBackground", screen, kBottom, {-200.0f, 330.0f}, {300.0f, 300.0f});
  Picture(*base, "joystick_base", Engine::Colors::white);
  // The knob is a child of the base, so its position is measured from the base's centre, with zero
  // as rest.
  RectTransform* knob = Widget("JoystickHandle", *base->transform(), kCentre, {0.0f, 0.0f}, {120.0f, 120.0f});
  Picture(*knob, "joystick_knob", Engine::Colors::white);
  auto* joystick = base->gameObject()->AddComponent<JoystickHandle>();
  joystick->background = base;
  joystick->handle = knob;
  joystick->crosshair = crosshair;

  // The crosshair has to exist by now, since the gun is given its transform; the launch button
  // further down needs the gun in turn.
  CopterGun* gun = BuildCopter(level, *crosshair->transform());
  gun->joysticTransform = base->transform();

  RectTransform* buttonRect = Widget("LaunchButton", screen, kBottom, {260.0f, 330.0f}, {220.0f, 220.0f});
  Picture(*buttonRect, "launch_button", Engine::Colors::white)->raycastTarget = true;
  buttonRect->gameObject()->AddComponent<Engine::UI::Button>();
  // Hangs just below the button: the button ends 110 under its centre and this bar covers 118 to
  // 142.
  RectTransform* chargeRect = Widget("LaunchFill", *buttonRect->transform(), kCentre, {0.0f, -130.0f}, {220.0f, 24.0f});
  // The hand's picture takes no touches, so it can lie over a control without blocking it.
  RectTransform* handRect = Widget("Hand", screen, kCentre, {0.0f, 0.0f}, {140.0f, 140.0f});
  Picture(*handRect, "hand", Engine::Colors::white);
  auto* hand = handRect->gameObject()->AddComponent<Hand>();
  hand->joystickHandle = joystick;
  auto* button = buttonRect->gameObject()->AddComponent<LaunchButton>();
  button->fillImage = Picture(*chargeRect, "bar_fill", {1.0f, 0.9f, 0.2f, 1.0f}, true);
  // The charge bar starts empty.
  button->fillImage->SetFillAmount(0.0f);
  button->hand = hand;
  button->copterGun = gun;
  // Button and gun point at each other, so the second link can only be set once both exist.
  gun->launchButton = button;

  // A white veil over everything but the end panel, for the blasts' flash.
  GameObject* flashObject = GameObject::Create("FlashCanvas");
  flashObject->AddComponent<Engine::UI::Canvas>()->sortingOrder = 1;
  RectTransform* veil = Widget("Flash", *flashObject->transform(), kCentre, {0.0f, 0.0f}, {0.0f, 0.0f});
  // Widget can only pin to a point. Anchors at opposite corners with zero extra size stretch the
  // veil over the whole canvas, whatever the window size, which is why this canvas needs no
  // HudScaler.
  veil->Set({0.0f, 0.0f}, {1.0f, 1.0f}, kCentre, {0.0f, 0.0f}, {0.0f, 0.0f});
  auto* feedback = flashObject->AddComponent<BlastFeedback>();
  feedback->manager = manager;
  // Starts with alpha 0 and takes no touches, so the veil neither shows nor blocks the controls
  // while idle.
  feedback->flash = Picture(*veil, "", {1.0f, 1.0f, 1.0f, 0.0f});
  // The count is only a starting value: BlastFeedback sets it anew before each burst, for example
  // 16 + 200 / 4 = 66 sparks for 200 cubes.
  feedback->sparks = SparkBurst::Create("BlastSparks", {.count = 16, .speed = 8.0f, .size = 0.35f, .lifetime = 0.6f,
                                                        .color = {1.0f, 0.75f, 0.3f, 1.0f}});

  auto* touches = GameObject::Create("TouchManager")->AddComponent<TouchManager>();
  auto* aim = GameObject::Create("AimControl")->AddComponent<AimControl>();
  aim->touchManager = touches;
  // This is the same transform that CopterGun::LateUpdate turns towards, so moving it steers the
  // gun.
  aim->target = gun->target;
  // Keeps the target near the boss: the pair's first part is the box's centre, the second its half
  // size.
  std::tie(aim->centre, aim->halfExtents) = BossBox(level);

  GameObject* flowObject = GameObject::Create("LevelFlow");
  flowObject->AddComponent<FocusPause>();
  auto* flow = flowObject->AddComponent<LevelFlow>();
  flow->manager = manager;
  flow->gun = gun;
  flow->spawner = spawner;
  flow->touchManager = touches;
  flow->endScreen = BuildEndScreen(ui);
  flow->playScreen = screen.gameObject();
  flow->completeShare = level.completeShare;
  flow->levelName = level.name;
  // The same amount the spawner starts with, so the flow can tell the coins won from those brought
  // along.
  flow->coinStart = level.coinStartAmount;
  auto* controller = GameObject::Create("CameraController")->AddComponent<CameraController>();
  // The search goes up from the gun, so the gun has to sit on or under the object that carries
  // Copter.
  controller->Copter = gun->GetComponentInParent<Copter>();

  // Last, so that it wakes after every collider of the boss is in the physics world.
  auto* authoring = GameObject::Create("LevelAuthoring")->AddComponent<LevelAuthoring>();
  authoring->manager = manager;
  if (prepared && prepared->root && prepared->authored) {
    // The lists are moved out, which leaves prepared without them; it cannot serve a second Build.
    authoring->joints = std::move(prepared->joints);
    authoring->cubes = std::move(prepared->cubes);
    authoring->authored = true;
  } else if (GameObject* boss = manager->boss) {
    // Also reached when a prepared boss was not authored yet: the joints are then collected from
    // the boss's children, and cubes and authored keep their defaults.
    for (BossCubeJoint* joint : boss->GetComponentsInChildren<BossCubeJoint>()) authoring->joints.emplace_back(joint);
  }
}

}  // namespace GameScene
