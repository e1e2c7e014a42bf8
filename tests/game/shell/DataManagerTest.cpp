// Player data: defaults, stored forms, change events, records as JSON, haptics.
#include <gtest/gtest.h>

#include <locale>
#include <sstream>

#include "EngineTestSupport.h"
#include "game/shell/data/DataManager.h"
#include "game/shell/data/HapticManager.h"
#include "game/shell/data/JSONDataHelper.h"
#include "game/shell/data/PrefKeys.h"
#include "sdks/Haptics.h"

namespace {

using Engine::PlayerPrefs;

// Fixture for the player data and haptics tests. The change events, the next allowed haptic time
// and the list of played presets are static and outlive a test, so they are reset on both sides of
// each one. Listeners here capture local variables by reference; one left subscribed would touch a
// dead stack frame when a later test raised the event.
class PlayerData : public EngineTest::EngineFixture {
 protected:
  void SetUp() override {
    DataManager::OnCurrencyUpdate.Clear();
    DataManager::OnLevelUpdate.Clear();
    DataManager::OnBigCurrencyUpdate.Clear();
    HapticManager::nextTimeToHaptic = 0.0f;
    Engine::Haptics::ClearRecord();
  }
  void TearDown() override { SetUp(); }
};

// With nothing stored, each getter supplies its own default.
TEST_F(PlayerData, FreshInstallReadsTheDefaults) {
  EXPECT_EQ(DataManager::Currency(), 10);
  EXPECT_EQ(DataManager::UnlockCost(), 100);
  EXPECT_EQ(DataManager::CurrentLevel(), 0);
  EXPECT_EQ(DataManager::PlayerPlayCount(), 0);
  EXPECT_TRUE(DataManager::Vibration());
  EXPECT_EQ(DataManager::Version(), "");
  EXPECT_DOUBLE_EQ(DataManager::BigCurrency(), 10.0);
  EXPECT_FALSE(PlayerPrefs::HasKey(PrefKeys::Currency));  // reading writes nothing back
}

TEST_F(PlayerData, ValuesGoToTheirKeysAndSurviveARestart) {
  DataManager::SetCurrency(250);
  DataManager::SetCurrentLevel(3);
  DataManager::SetPlayerPlayCount(7);
  DataManager::SetVersion("1.2");
  DataManager::SetVibration(false);
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerLevel"), 3);
  // The fallback of -1 tells a stored 0 apart from a missing key.
  EXPECT_EQ(PlayerPrefs::GetInt("Vibration", -1), 0);

  // A second store opened on the same file plays the part of the restarted game, which is why Save
  // has to come first.
  Engine::PrefsStore reopened(std::filesystem::path(Engine::Application::persistentDataPath()) / "prefs.sqlite");
  EXPECT_EQ(reopened.GetInt("Currency"), 250);
  EXPECT_EQ(reopened.GetInt("PlayerPlayCount"), 7);
  EXPECT_EQ(reopened.GetString("Version"), "1.2");
}

// Writes decimal commas and thousands groups wherever the C++ locale is consulted.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // A group size of three that repeats to the left, so this locale would print the integer 1234567
  // as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

TEST_F(PlayerData, BigCurrencyIsStoredWithAPointWhateverTheLocale) {
  // The locale object takes ownership of the facet. The former global locale is kept so it can be
  // put back before any expectation runs.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  // A stream picks up the global locale when it is constructed, so the probe must be created after
  // the switch.
  std::ostringstream probe;
  probe << 2.5;
  DataManager::SetBigCurrency(2.5);
  DataManager::SetBigCurrency(1234567.25);
  // Copied out now, because the next call overwrites the same key.
  const std::string large = PlayerPrefs::GetString("BigCurrency");
  DataManager::SetBigCurrency(2.5);
  std::locale::global(previous);
  EXPECT_EQ(probe.str(), "2,5");  // the locale really is in force
  EXPECT_EQ(PlayerPrefs::GetString("BigCurrency"), "2.5");
  EXPECT_EQ(large, "1234567.25");
  EXPECT_DOUBLE_EQ(DataManager::BigCurrency(), 2.5);
}

TEST_F(PlayerData, DoublesAsTextRoundTripAndBadTextReadsTheDefault) {
  struct Case {
    const char* stored;
    double expected;
  };
  // Surrounding spaces, a leading plus and an exponent are accepted. The whole text must be a
  // number: a decimal comma, trailing letters or an empty string give the default of 10.
  const Case cases[] = {
      {"2.5", 2.5}, {"1E+20", 1e20}, {"1E-05", 1e-5}, {" 42 ", 42.0}, {"+3", 3.0},
      {"abc", 10.0}, {"2,5", 10.0}, {"", 10.0}, {"1.5x", 10.0},
  };
  for (const auto& c : cases) {
    PlayerPrefs::SetString("BigCurrency", c.stored);
    EXPECT_DOUBLE_EQ(DataManager::BigCurrency(), c.expected) << c.stored;
  }
  EXPECT_EQ(PlayerPrefs::GetString("BigCurrency"), "1.5x");  // a bad entry stays as it was
  EXPECT_DOUBLE_EQ(DataManager::LoadDouble("missing", 4.0), 4.0);
  EXPECT_EQ(DataManager::FormatDouble(1e20), "1E+20");
  // The sum is really 0.30000000000000004; rounding to 15 digits removes the tail. By the same
  // rule the 18-digit value below ends in 346, rounded up from 345678.
  EXPECT_EQ(DataManager::FormatDouble(0.1 + 0.2), "0.3");  // 15 significant digits
  EXPECT_EQ(DataManager::FormatDouble(123456789012345678.0), "1.23456789012346E+17");
}

TEST_F(PlayerData, ListenersRunAfterTheValueIsStoredInSubscriptionOrder) {
  DataManager::SetCurrency(5);  // no listener: nothing to raise, still stored
  EXPECT_EQ(DataManager::Currency(), 5);
  std::vector<std::string> seen;
  // Each listener reads the value back through the getter, so seeing 40 proves it was stored
  // before the event was raised.
  DataManager::OnCurrencyUpdate += [&] { seen.push_back("first saw " + std::to_string(DataManager::Currency())); };
  DataManager::OnCurrencyUpdate += [&] { seen.push_back("second saw " + std::to_string(DataManager::Currency())); };
  int levels = 0;
  DataManager::OnLevelUpdate += [&] { ++levels; };
  DataManager::SetCurrency(40);
  DataManager::SetCurrentLevel(2);
  DataManager::SetUnlockCost(300);  // raises nothing
  EXPECT_EQ(seen, (std::vector<std::string>{"first saw 40", "second saw 40"}));
  // Only SetCurrentLevel raises this event; the currency and unlock cost changes leave the counter
  // alone.
  EXPECT_EQ(levels, 1);
}

// The stored integer is compared with 1 and not treated as a truth value, so 2 and -1 read as off.
TEST_F(PlayerData, VibrationIsOnOnlyForExactlyOne) {
  const std::pair<int, bool> cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (const auto& [stored, on] : cases) {
    PlayerPrefs::SetInt("Vibration", stored);
    EXPECT_EQ(DataManager::Vibration(), on) << stored;
  }
}

struct Progress {
  int level = 0;
  std::string name;
  std::vector<int> stars;
  // Pairs each JSON key with a member pointer. The saved text lists its keys in the order of this
  // tuple, so reordering the entries would change the exact string expected below.
  static constexpr auto JsonFields() {
    return std::tuple{Engine::JsonField("level", &Progress::level), Engine::JsonField("name", &Progress::name),
                      Engine::JsonField("stars", &Progress::stars)};
  }
};

TEST_F(PlayerData, RecordsAreStoredAsJsonText) {
  EXPECT_FALSE(JSONDataHelper::LoadData<Progress>("progress").has_value());
  JSONDataHelper::SaveData(Progress{4, "pilot", {3, 2}}, "progress");
  EXPECT_EQ(PlayerPrefs::GetString("progress"), R"({"level":4,"name":"pilot","stars":[3,2]})");
  const auto back = JSONDataHelper::LoadData<Progress>("progress");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->name, "pilot");
  EXPECT_EQ(back->stars, (std::vector<int>{3, 2}));
  PlayerPrefs::SetString("progress", "not json");
  // Unreadable text throws here, unlike a missing key, which gives an empty result, and unlike
  // BigCurrency, which falls back to its default.
  EXPECT_THROW(JSONDataHelper::LoadData<Progress>("progress"), std::invalid_argument);
}

// HeavyImpact records 6, None records nothing and the first Success records 1. The second Success
// comes after 0.2 s, inside the 0.5 s interval, and is dropped. Warning comes after 32 frames,
// about 0.53 s, and records 2. Selection is silent because the setting is off by then.
TEST_F(PlayerData, HapticsFollowTheSettingAndTheInterval) {
  HapticManager::GenerateHaptic(HapticType::HeavyImpact);
  HapticManager::GenerateHaptic(HapticType::None);  // matches no preset
  HapticManager::GenerateHapticWithInterval(HapticType::Success, 0.5f);
  Frames(12);  // 0.2 s
  HapticManager::GenerateHapticWithInterval(HapticType::Success, 0.5f);
  Frames(20);  // 0.53 s after the first
  HapticManager::GenerateHapticWithInterval(HapticType::Warning, 0.5f);
  DataManager::SetVibration(false);
  HapticManager::GenerateHaptic(HapticType::Selection);
  EXPECT_EQ(Engine::Haptics::PlayedPresets(), (std::vector<int>{6, 1, 2}));
}

TEST_F(PlayerData, ASecondHapticManagerRemovesItsObject) {
  auto* first = Engine::GameObject::Create("haptics")->AddComponent<HapticManager>();
  Engine::Ref<Engine::GameObject> second = Engine::GameObject::Create("haptics 2");
  second->AddComponent<HapticManager>();
  Frame();
  EXPECT_EQ(HapticManager::Instance.get(), first);
  // The reference is to the object itself, so this shows that the whole object went and not just
  // the extra component.
  EXPECT_FALSE(second);
}

}  // namespace
