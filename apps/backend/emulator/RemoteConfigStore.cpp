// Loading and checking the remote parameter maps.
#include "RemoteConfigStore.h"

#include <fstream>
#include <iterator>

#include "JsonBody.h"
#include "SafeNames.h"
#include "ServerError.h"

namespace Backend {

// Reads a folder of JSON files into a map from app id to parameters and answers lookups from
// memory. Load checks each file's name, syntax and value types before storing it, so the first bad
// file ends the whole load with a ServerError. Find returns a pointer into maps_, which is valid
// only while that store exists.
RemoteConfigStore RemoteConfigStore::Load(const std::filesystem::path& folder) {
  RemoteConfigStore store;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return store;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto& path = entry.path();
    if (path.extension() != ".json" || !entry.is_regular_file()) continue;
    // Only the last extension is removed, so "com.example.game.json" gives the id
    // "com.example.game".
    const std::string appId = path.stem().string();
    const std::string name = path.string();
    if (!IsValidAppId(appId)) throw ServerError(name + ": the file name is not an app id");
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto map = ParseJsonBody(text);
    if (!map || !map->is_object()) throw ServerError(name + ": not a JSON object");
    for (const auto& [key, value] : map->items()) {
      if (!value.is_string()) throw ServerError(name + ": \"" + key + "\" must be text");
    }
    store.maps_.emplace(appId, std::move(*map));
  }
  return store;
}

const nlohmann::ordered_json* RemoteConfigStore::Find(const std::string& appId) const {
  const auto it = maps_.find(appId);
  return it == maps_.end() ? nullptr : &it->second;
}

}  // namespace Backend
