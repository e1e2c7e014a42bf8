// DataManager: the player's wallet, level, play count and settings in the persistent store.
// Everything is class-level and read from the store each time; writing the currency, the level
// or the big currency raises the matching event after the value is stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/async/Event.h"
#include "engine/core/Component.h"

class DataManager : public Engine::Component {
 public:
  static inline std::int32_t DefaultCurrencyAmount = 10;
  static inline std::int32_t DefaultUnlockCost = 100;
  // Published growth factor of the unlock cost; nothing applies it.
  static inline float UnlockCostFactor = 1.75f;
  static inline double DefaultBigCurrencyAmount = 10.0;

  static inline Engine::Event<> OnCurrencyUpdate;
  static inline Engine::Event<> OnLevelUpdate;
  static inline Engine::Event<> OnBigCurrencyUpdate;

  static std::int32_t Currency();
  static void SetCurrency(std::int32_t value);
  // On only when the stored integer is exactly 1; on when absent.
  static bool Vibration();
  static void SetVibration(bool on);
  static std::string Version();
  static void SetVersion(std::string_view version);
  static std::int32_t UnlockCost();
  static void SetUnlockCost(std::int32_t value);
  static std::int32_t CurrentLevel();
  static void SetCurrentLevel(std::int32_t value);
  static std::int32_t PlayerPlayCount();
  static void SetPlayerPlayCount(std::int32_t value);
  static double BigCurrency();
  static void SetBigCurrency(double value);

  // A 64-bit float kept as culture-independent text; a text that does not parse reads as the
  // default (and stays stored as it is).
  static double LoadDouble(std::string_view key, double defaultValue);
  static void SaveDouble(std::string_view key, double value);
  // The text SaveDouble stores: general format, at most 15 significant digits, a point.
  static std::string FormatDouble(double value);
};
