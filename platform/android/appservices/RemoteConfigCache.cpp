// Parsing parameter maps and keeping the last good one in a file.
#include "android/appservices/RemoteConfigCache.h"

#include <fstream>
#include <random>
#include <system_error>

#include <nlohmann/json.hpp>

namespace Android {
namespace {

using Json = nlohmann::ordered_json;

// One value that is not a string rejects the whole map, so a caller never works with part of the
// parameters. An empty object is valid and gives an empty map.
std::optional<ParameterMap> MapOf(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  ParameterMap map;
  map.reserve(object.size());
  for (const auto& [key, value] : object.items()) {
    if (!value.is_string()) return std::nullopt;
    map.emplace_back(key, value.get<std::string>());
  }
  return map;
}

}  // namespace

std::optional<ParameterMap> ParseParameterMap(std::string_view json) {
  // The `false` turns exceptions off: text that is not JSON gives a discarded value, which becomes
  // an empty result.
  const Json parsed = Json::parse(json, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return MapOf(parsed);
}

std::optional<CachedParameters> RemoteConfigCache::Load() const {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return std::nullopt;
  const Json parsed = Json::parse(in, nullptr, false);
  // An old, damaged or half-understood file is treated like a missing one, so the caller needs to
  // handle only one failure case.
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  const auto fetchedAt = parsed.find("fetchedAt");
  const auto entries = parsed.find("entries");
  const auto source = parsed.find("source");
  if (fetchedAt == parsed.end() || !fetchedAt->is_number_integer() || entries == parsed.end() || source == parsed.end() ||
      !source->is_string()) {
    return std::nullopt;
  }
  auto map = MapOf(*entries);
  if (!map) return std::nullopt;
  return CachedParameters{std::move(*map), fetchedAt->get<std::int64_t>(), source->get<std::string>()};
}

// Writes the same three fields that Load checks for, so a change to one method has to be made in
// the other.
bool RemoteConfigCache::Store(const CachedParameters& cached) const {
  Json entries = Json::object();
  for (const auto& [key, value] : cached.entries) entries[key] = value;
  const Json document = {{"fetchedAt", cached.fetchedAtUnixSeconds}, {"source", cached.source}, {"entries", std::move(entries)}};

  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  std::random_device seed;
  auto temporary = file_;
  // The random suffix keeps two writers from sharing a temporary file. It lies in the same folder,
  // so the rename stays within one file system.
  temporary += ".tmp-" + std::to_string(seed());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << document.dump();
    out.flush();
    // Tested after the flush, so that a full disk is noticed before the rename. The file is closed
    // before it is removed, since Windows refuses to delete an open file.
    if (!out) {
      out.close();
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  // The inner block has closed the stream by now, so the complete file is what replaces the old
  // cache.
  std::filesystem::rename(temporary, file_, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

}  // namespace Android
