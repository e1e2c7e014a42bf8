// PlayerPrefs: the static facade over the running runtime's persistent store.
#include "engine/runtime/Runtime.h"
#include "engine/store/PrefsStore.h"

namespace Engine {
namespace {

// Fetched anew for each call, so the facade keeps no values itself.
PrefsStore& Store() { return Runtime::Current().prefs(); }

}  // namespace

// Types are not converted: after SetInt("a", 3), GetFloat("a", 0.5f) returns 0.5.
int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return Store().GetInt(key, defaultValue); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return Store().GetFloat(key, defaultValue); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Store().GetString(key, defaultValue);
}
// Setters change memory only; the file follows at the next successful Save.
void PlayerPrefs::SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
bool PlayerPrefs::HasKey(std::string_view key) { return Store().HasKey(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { Store().DeleteKey(key); }
// Also drops unsaved changes. Keys set afterwards survive the next save, which empties the table
// before writing them.
void PlayerPrefs::DeleteAll() { Store().DeleteAll(); }
// A failed save is already logged by the store.
void PlayerPrefs::Save() { Store().Save(); }

}  // namespace Engine
