// DataManager over the engine's persistent store.
#include "game/shell/data/DataManager.h"

#include <charconv>
#include <fmt/format.h>

#include "engine/store/PrefsStore.h"
#include "game/shell/data/PrefKeys.h"

using Engine::PlayerPrefs;

// Reads and writes the player's values through PlayerPrefs, passing the fallback on each read, so
// an absent key gives its default without being stored. Most values are integers or plain text;
// the big currency is converted to text by SaveDouble and parsed back by LoadDouble.
std::int32_t DataManager::Currency() { return PlayerPrefs::GetInt(PrefKeys::Currency, DefaultCurrencyAmount); }

// The event is raised even when the value equals the stored one.
void DataManager::SetCurrency(std::int32_t value) {
  PlayerPrefs::SetInt(PrefKeys::Currency, value);
  OnCurrencyUpdate();
}

bool DataManager::Vibration() { return PlayerPrefs::GetInt(PrefKeys::Vibration, 1) == 1; }
void DataManager::SetVibration(bool on) { PlayerPrefs::SetInt(PrefKeys::Vibration, on ? 1 : 0); }

std::string DataManager::Version() { return PlayerPrefs::GetString(PrefKeys::Version, ""); }
void DataManager::SetVersion(std::string_view version) { PlayerPrefs::SetString(PrefKeys::Version, version); }

std::int32_t DataManager::UnlockCost() { return PlayerPrefs::GetInt(PrefKeys::UnlockCost, DefaultUnlockCost); }
void DataManager::SetUnlockCost(std::int32_t value) { PlayerPrefs::SetInt(PrefKeys::UnlockCost, value); }

std::int32_t DataManager::CurrentLevel() { return PlayerPrefs::GetInt(PrefKeys::PlayerLevel, 0); }
void DataManager::SetCurrentLevel(std::int32_t value) {
  PlayerPrefs::SetInt(PrefKeys::PlayerLevel, value);
  OnLevelUpdate();
}

std::int32_t DataManager::PlayerPlayCount() { return PlayerPrefs::GetInt(PrefKeys::PlayerPlayCount, 0); }
void DataManager::SetPlayerPlayCount(std::int32_t value) { PlayerPrefs::SetInt(PrefKeys::PlayerPlayCount, value); }

double DataManager::BigCurrency() { return LoadDouble(PrefKeys::BigCurrency, DefaultBigCurrencyAmount); }
void DataManager::SetBigCurrency(double value) {
  SaveDouble(PrefKeys::BigCurrency, value);
  OnBigCurrencyUpdate();
}

// Fifteen digits drop the last bits of a double: 0.1 + 0.2 is written as "0.3". Large values
// switch to an exponent, so 1e15 becomes "1E+15".
std::string DataManager::FormatDouble(double value) {
  // fmt never consults the process locale: the separator is always a point.
  return fmt::format("{:.15G}", value);
}

void DataManager::SaveDouble(std::string_view key, double value) { PlayerPrefs::SetString(key, FormatDouble(value)); }

double DataManager::LoadDouble(std::string_view key, double defaultValue) {
  if (!PlayerPrefs::HasKey(key)) return defaultValue;
  const std::string text = PlayerPrefs::GetString(key, "");
  std::string_view s = text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // std::from_chars does not accept a leading plus, so it is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be consumed: "12abc" and "1,5" give the default, as does "1E+999", which
  // is out of range.
  if (s.empty() || error != std::errc() || end != s.data() + s.size()) return defaultValue;
  return value;
}
