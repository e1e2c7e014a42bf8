// The end panel's texts and buttons.
#include "game/play/level/EndScreen.h"

#include "game/shell/utility/NumberExtensions.h"

namespace {

// Appending, not operator+: g++ 12 warns falsely about overlapping copies in the latter at -O3.
std::string Plus(std::int32_t coins) {
  std::string text = "+";
  text += IntegerExtensions::LargeIntToString(coins);
  return text;
}

}  // namespace

void EndScreen::Awake() {
  // This screen tests each reference before use, so parts left unset are skipped.
  if (Engine::GameObject* p = panel) p->SetActive(false);
}

// The panel is switched on last, when its texts and button are already filled in.
void EndScreen::Show(int levelNumber, std::int32_t earned, bool doubleOffered) {
  if (Engine::UI::Text* t = title) {
    std::string text = "Level ";
    text += std::to_string(levelNumber);
    text += " complete";
    t->text = std::move(text);
  }
  if (Engine::UI::Text* c = coins) c->text = Plus(earned);
  if (Engine::UI::Button* b = doubleButton) b->interactable = doubleOffered;
  if (Engine::UI::Text* l = doubleLabel) l->text = doubleOffered ? "x2 coins" : "x2 (no ad)";
  if (Engine::GameObject* p = panel) p->SetActive(true);
}

// Does not open the panel, so Show has to come first. Disabling the button keeps the reward from
// being asked for twice.
void EndScreen::ShowDoubled(std::int32_t earned) {
  if (Engine::UI::Text* c = coins) c->text = Plus(earned);
  if (Engine::UI::Button* b = doubleButton) b->interactable = false;
  if (Engine::UI::Text* l = doubleLabel) l->text = "doubled";
}

bool EndScreen::shown() const {
  // Reads the panel's own switch, so there is no separate flag to keep in step; without a panel
  // the answer is false.
  const Engine::GameObject* p = panel;
  return p && p->activeSelf();
}
