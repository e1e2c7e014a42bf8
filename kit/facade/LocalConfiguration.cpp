// Reading the packaged property list with libplist.
#include "kit/facade/LocalConfiguration.h"

#include <plist/plist.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "engine/resources/Resources.h"
#include "kit/core/logger/Log.h"

namespace Vantorq::HyperCasual {
namespace {

// Turns the packaged XML property list into a flat map of strings. Load fetches the text resource
// and hands it to Parse, which walks the root dictionary and stores each value as TextForm renders
// it; Get then reads from that map. The libplist tree lives just for the duration of Parse, held
// by smart pointers so that every return path frees it.
struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// libplist hands out C strings and iterators allocated with malloc.
struct CFree {
  void operator()(void* memory) const { std::free(memory); }
};

std::string TextForm(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      char* raw = nullptr;
      plist_get_string_val(node, &raw);
      const std::unique_ptr<char, CFree> text(raw);
      return text ? std::string(text.get()) : std::string();
    }
    case PLIST_UINT: {
      std::uint64_t value = 0;
      // A stored -5 arrives as 2^64 - 5, which is above INT64_MAX, so the cast back to signed
      // prints "-5".
      plist_get_uint_val(node, &value);
      // Negative integers come back in two's complement.
      return value > static_cast<std::uint64_t>(INT64_MAX) ? std::to_string(static_cast<std::int64_t>(value))
                                                           : std::to_string(value);
    }
    case PLIST_REAL: {
      double value = 0.0;
      plist_get_real_val(node, &value);
      // The shortest round-trip form of a double fits easily in 64 characters, and to_chars
      // ignores the locale, so 0.5 is always "0.5".
      char buffer[64];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
      return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
    }
    case PLIST_BOOLEAN: {
      std::uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return value ? "True" : "False";
    }
    default:
      return {};
  }
}

}  // namespace

std::optional<LocalConfiguration> LocalConfiguration::Load() {
  const auto asset = ::Engine::Resources::Load(ResourcePath);
  if (!asset) {
    Tamrel::Log::Error("ZelSDK :: LoadConfiguration :: the packaged configuration is missing");
    return std::nullopt;
  }
  auto configuration = Parse(asset->text());
  if (!configuration) Tamrel::Log::Error("ZelSDK :: LoadConfiguration :: the packaged configuration is not a dictionary");
  return configuration;
}

std::optional<LocalConfiguration> LocalConfiguration::Parse(std::string_view xml) {
  // libplist takes the length as 32 bits; a longer text would be cut by the cast below.
  if (xml.empty() || xml.size() > UINT32_MAX) return std::nullopt;
  plist_t raw = nullptr;
  plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &raw);
  const PlistPtr root(raw);
  if (!root || plist_get_node_type(raw) != PLIST_DICT) return std::nullopt;

  LocalConfiguration configuration;
  plist_dict_iter rawIter = nullptr;
  plist_dict_new_iter(raw, &rawIter);
  const std::unique_ptr<void, CFree> iter(rawIter);
  for (;;) {
    char* rawKey = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(raw, rawIter, &rawKey, &value);
    const std::unique_ptr<char, CFree> key(rawKey);
    // A null key marks the end of the dictionary. The key is freed on each turn, while the value
    // still belongs to the root node.
    if (!key || !value) break;
    // Values without a text form are stored as empty strings, so Contains is true for them
    // although Get returns nothing.
    configuration.values_.insert_or_assign(std::string(key.get()), TextForm(value));
  }
  return configuration;
}

std::string LocalConfiguration::Get(std::string_view key) const {
  const auto found = values_.find(key);
  return found == values_.end() ? std::string() : found->second;
}

}  // namespace Vantorq::HyperCasual
