// Whole records kept in the persistent store as JSON text.
#pragma once

#include <optional>
#include <string_view>

#include "engine/json/JsonRecord.h"
#include "engine/store/PrefsStore.h"

class JSONDataHelper {
 public:
  template <Engine::JsonRecord T>
  static void SaveData(const T& data, std::string_view storeKey) {
    Engine::PlayerPrefs::SetString(storeKey, Engine::JsonUtility::ToJson(data));
  }

  // No record when the key is absent; a text that cannot be read throws std::invalid_argument.
  template <Engine::JsonRecord T>
  static std::optional<T> LoadData(std::string_view storeKey) {
    if (!Engine::PlayerPrefs::HasKey(storeKey)) return std::nullopt;
    return Engine::JsonUtility::FromJson<T>(Engine::PlayerPrefs::GetString(storeKey));
  }
};
