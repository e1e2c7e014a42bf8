// The keys the game reserves in the persistent store; each constant's value is its key.
#pragma once

// Gathers the store's key names in one place for DataManager and other users. The text is what
// identifies saved data: changing it makes values saved under the old key read as absent, and two
// constants with equal text would share one slot.
struct PrefKeys {
  static constexpr const char* Version = "Version";
  // Stored as an integer, 1 for on and 0 for off.
  static constexpr const char* Vibration = "Vibration";
  static constexpr const char* PlayerName = "PlayerName";
  static constexpr const char* Currency = "Currency";
  // Stored as text by DataManager, unlike Currency, which is an integer.
  static constexpr const char* BigCurrency = "BigCurrency";
  static constexpr const char* UnlockCost = "UnlockCost";
  static constexpr const char* SelectedGameMode = "SelectedGameMode";
  static constexpr const char* Tutorial = "Tutorial";
  static constexpr const char* PlayerLevel = "PlayerLevel";
  static constexpr const char* PlayerZone = "PlayerZone";
  static constexpr const char* PlayerPlayCount = "PlayerPlayCount";
  static constexpr const char* PlayerLeague = "PlayerLeague";
  static constexpr const char* PlayerDivision = "PlayerDivision";
  static constexpr const char* PlayerLeaguePoints = "PlayerLeaguePoints";
  static constexpr const char* FollowerNumber = "FollowerNumber";
  static constexpr const char* PlayerId = "PlayerId";
  static constexpr const char* HashtagTutorial = "HashtagTutorial";
  static constexpr const char* GiftBoxPopup = "GiftBoxPopup";
  static constexpr const char* NewEnviPopup = "NewEnviPopup";
  static constexpr const char* DayNo = "DayNo";
  static constexpr const char* Nexttime = "Nexttime";
  static constexpr const char* PlayerBadge = "PlayerBadge";
};
