// Named anchors of the game scene: the screen holders and the level manager carry no
// behaviour of their own; UIManager points at the four screens.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class StartCanvas : public Engine::Component {};
class GamePlayCanvas : public Engine::Component {};
class EndCanvas : public Engine::Component {};
class LevelManager : public Engine::Component {};
class CurrencyCanvas;

class UIManager : public Engine::Component {
 public:
  Engine::Ref<::StartCanvas> StartCanvas;
  Engine::Ref<::GamePlayCanvas> GamePlayCanvas;
  Engine::Ref<::EndCanvas> EndCanvas;
  Engine::Ref<::CurrencyCanvas> CurrencyCanvas;
};
