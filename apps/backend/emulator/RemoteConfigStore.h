// Backend::RemoteConfigStore: the remote parameter maps of the apps, read once from
// DATA/remote-config/<app id>.json (flat objects of text to text).
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

namespace Backend {

class RemoteConfigStore {
 public:
  // A missing folder gives no maps; a malformed file throws ServerError naming it.
  static RemoteConfigStore Load(const std::filesystem::path& folder);

  // The app's map, or null when there is none.
  const nlohmann::ordered_json* Find(const std::string& appId) const;

 private:
  std::map<std::string, nlohmann::ordered_json> maps_;
};

}  // namespace Backend
