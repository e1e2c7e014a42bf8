// The remote-configuration wrapper's parameter map: reading a server answer, and the last good
// map kept in a file so that fetches inside the minimum interval, even after a restart, need
// no network.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Android {

// Parameters in the order the server sent them.
using ParameterMap = std::vector<std::pair<std::string, std::string>>;

// The map of a body that is a flat JSON object of texts; empty for anything else.
std::optional<ParameterMap> ParseParameterMap(std::string_view json);

struct CachedParameters {
  ParameterMap entries;
  std::int64_t fetchedAtUnixSeconds = 0;
  std::string source;  // the address the map came from; a cache of another address is not used
};

// One cache file. Writes go to a temporary file beside it that replaces it whole, so a crash
// mid-write leaves the previous cache; a file that cannot be read as a cache is ignored.
class RemoteConfigCache {
 public:
  static constexpr std::string_view FileName = "remote_config_cache.json";

  explicit RemoteConfigCache(std::filesystem::path file) : file_(std::move(file)) {}

  std::optional<CachedParameters> Load() const;
  // False (and the old file kept) when the file could not be written.
  bool Store(const CachedParameters& cached) const;
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace Android
