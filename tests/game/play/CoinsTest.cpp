// Coin bursts, the coin counter and the wallet display.
#include "PlayTestSupport.h"
#include "game/play/coins/CurrencyCanvas.h"
#include "game/shell/data/DataManager.h"

using namespace PlayTest;

class Coins : public PlayFixture {};

TEST_F(Coins, BurstFromThreePointsAddsThirtyWhenTheCoinsArrive) {
  CoinSpawner* spawner = Spawner(3);
  spawner->coinAmount = 990;
  spawner->Spawn();
  ASSERT_EQ(spawner->transform()->childCount(), 3);
  Engine::Transform* coin = spawner->transform()->GetChild(0);
  EXPECT_EQ(coin->position(), spawner->firstPoint->position());
  EXPECT_EQ(coin->localScale(), Engine::Vector3(0.0f));
  Frames(12);
  EXPECT_NEAR(coin->localScale().x, 0.6f, 1e-4f);
  Frames(29);  // 0.683 s
  EXPECT_EQ(spawner->coinAmount, 990);
  Frames(2);  // 0.717 s
  EXPECT_EQ(spawner->coinAmount, 1020);
  EXPECT_EQ(spawner->coinText->text, "1.0K");
  EXPECT_FALSE(coin->gameObject()->activeSelf());
  EXPECT_TRUE(Engine::Ref<Engine::Transform>(coin));  // hidden, not destroyed
  EXPECT_EQ(DataManager::Currency(), DataManager::DefaultCurrencyAmount);  // the wallet is not paid
}

namespace {

class Wallet : public PlayFixture {
 protected:
  void SetUp() override {
    DataManager::SetCurrency(start);
    Engine::GameObject* go = Engine::GameObject::Create("CurrencyCanvas");
    text = Engine::GameObject::Create("Text")->AddComponent<Engine::UI::Text>();
    canvas = go->AddComponent<CurrencyCanvas>();
    canvas->CurrencyText = text;
    Frame();
  }
  std::int32_t start = 100;
  Engine::UI::Text* text = nullptr;
  CurrencyCanvas* canvas = nullptr;
};

class SmallRise : public Wallet {
 protected:
  SmallRise() { start = 10950; }
};

}  // namespace

TEST_F(SmallRise, IsShownAtOnce) {
  EXPECT_EQ(text->text, "10.9K");
  DataManager::SetCurrency(11000);  // +50, under 1 % of the new total
  EXPECT_EQ(text->text, "11.0K");   // shown in the same frame, no count-up
  EXPECT_FLOAT_EQ(canvas->currencyOld, 11000.0f);
  EXPECT_FALSE(canvas->curTween.IsActive());
}

TEST_F(Wallet, CountsUpAndRestartsFromTheLastStoredValue) {
  EXPECT_EQ(text->text, "100");
  DataManager::SetCurrency(200);
  EXPECT_FLOAT_EQ(canvas->currencyOld, 200.0f);
  EXPECT_TRUE(canvas->curTween.IsActive());
  Frames(6);
  const int mid = std::stoi(text->text);
  EXPECT_GT(mid, 100);
  EXPECT_LT(mid, 200);

  DataManager::SetCurrency(150);  // a fall, and a second change during the count
  Frames(2);
  EXPECT_GT(std::stoi(text->text), 150);  // counting down from 200, not from where it stood
  Frames(30);
  EXPECT_EQ(text->text, "150");
  EXPECT_FALSE(canvas->curTween.IsActive());
}

TEST_F(Wallet, FallIsAlwaysAnimated) {
  DataManager::SetCurrency(99);
  EXPECT_EQ(text->text, "100");
  EXPECT_TRUE(canvas->curTween.IsActive());
  Frames(31);
  EXPECT_EQ(text->text, "99");
}
