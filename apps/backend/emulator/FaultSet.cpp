// Parsing, matching and picking injected faults.
#include "FaultSet.h"

#include <limits>

namespace Backend {
namespace {

using Json = nlohmann::ordered_json;

// Turns JSON into faults and decides, request by request, which one applies. ParseFaults checks
// everything up front, so matching and picking can rely on a non-empty route and values in range.
// FaultSet keeps a random stream and a counter beside each fault, and Decide advances both under
// the mutex that also guards Replace, Clear and Describe. The picks therefore depend on the seed
// and on the order in which matching requests arrive.
constexpr std::int64_t MaxDelayMs = 10 * 60 * 1000;

// Gives nullopt for anything but a whole number that fits a signed 64-bit value: text, booleans,
// null and 2.0 all fail. The unsigned case comes first because a value above the signed maximum
// would change in the cast.
std::optional<std::int64_t> Integer(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(unsignedValue);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::variant<Fault, std::string> ParseFault(const Json& json) {
  if (!json.is_object()) return std::string("a fault must be a JSON object");
  Fault fault;
  for (const auto& [key, value] : json.items()) {
    const std::string name = "\"" + key + "\"";
    const auto number = Integer(value);
    if (key == "route") {
      if (!value.is_string() || value.get_ref<const std::string&>().empty() || value.get_ref<const std::string&>().front() != '/') {
        return name + " must be a path starting with '/'";
      }
      fault.route = value.get<std::string>();
    } else if (key == "status") {
      // Null counts as not set, which lets the output of FaultToJson be posted back unchanged.
      if (value.is_null()) continue;
      if (!number || *number < 100 || *number > 599) return name + " must be an HTTP status from 100 to 599, or null";
      fault.status = static_cast<int>(*number);
    } else if (key == "delayMs") {
      if (!number || *number < 0 || *number > MaxDelayMs) return name + " must be a whole number of milliseconds from 0 to 600000";
      fault.delayMs = static_cast<int>(*number);
    } else if (key == "stallAfterBytes" || key == "dropAfterBytes") {
      if (value.is_null()) continue;
      if (!number || *number < 0) return name + " must be a byte count of 0 or more, or null";
      (key == "stallAfterBytes" ? fault.stallAfterBytes : fault.dropAfterBytes) = static_cast<std::size_t>(*number);
    } else if (key == "failShare") {
      // Read as a double rather than through Integer, so 0, 1 and 0.25 are all accepted.
      if (!value.is_number() || !(value.get<double>() >= 0.0 && value.get<double>() <= 1.0)) return name + " must be a number from 0 to 1";
      fault.failShare = value.get<double>();
    } else if (key == "seed") {
      if (!number || *number < 0) return name + " must be a whole number of 0 or more";
      fault.seed = static_cast<std::uint64_t>(*number);
    } else if (key == "times") {
      if (value.is_null()) continue;
      if (!number || *number < 0) return name + " must be a count of 0 or more, or null";
      fault.times = static_cast<std::uint64_t>(*number);
    } else {
      return name + " is not a member of a fault";
    }
  }
  // Matches calls route.back(), which needs a non-empty route.
  if (fault.route.empty()) return std::string("\"route\" is missing");
  if (fault.stallAfterBytes && fault.dropAfterBytes) return std::string("\"stallAfterBytes\" and \"dropAfterBytes\" cannot both be set");
  return fault;
}

Json OptionalNumber(const auto& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

bool Fault::Matches(std::string_view path) const {
  // "/content/" matches "/content/a.png" but not "/content"; a route without the final slash
  // matches only itself.
  if (route.back() == '/') return path.substr(0, route.size()) == route;
  return path == route;
}

// A single object is treated as a list of one, and an empty array gives an empty list. The first
// error ends parsing; for arrays it carries the index, counted from 0.
std::variant<std::vector<Fault>, std::string> ParseFaults(const Json& json) {
  std::vector<Fault> faults;
  const bool many = json.is_array();
  const std::size_t count = many ? json.size() : 1;
  for (std::size_t i = 0; i < count; ++i) {
    auto parsed = ParseFault(many ? json[i] : json);
    if (auto* error = std::get_if<std::string>(&parsed)) {
      return many ? "fault " + std::to_string(i) + ": " + *error : *error;
    }
    faults.push_back(std::get<Fault>(std::move(parsed)));
  }
  return faults;
}

Json FaultToJson(const Fault& fault) {
  return Json{{"route", fault.route},
              {"status", OptionalNumber(fault.status)},
              {"delayMs", fault.delayMs},
              {"stallAfterBytes", OptionalNumber(fault.stallAfterBytes)},
              {"dropAfterBytes", OptionalNumber(fault.dropAfterBytes)},
              {"failShare", fault.failShare},
              {"seed", fault.seed},
              {"times", OptionalNumber(fault.times)}};
}

void FaultSet::Replace(std::vector<Fault> faults) {
  // The new list is built before the lock is taken, so requests in Decide wait only for the final
  // assignment.
  std::vector<Active> active;
  active.reserve(faults.size());
  for (auto& fault : faults) {
    const auto seed = fault.seed;
    active.push_back(Active{std::move(fault), std::mt19937_64(seed), 0});
  }
  std::lock_guard lock(mutex_);
  faults_ = std::move(active);
}

void FaultSet::Clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

Json FaultSet::Describe() const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (const auto& active : faults_) list.push_back(FaultToJson(active.fault));
  return list;
}

std::optional<Fault> FaultSet::Decide(std::string_view path) {
  std::lock_guard lock(mutex_);
  for (auto& active : faults_) {
    if (!active.fault.Matches(path)) continue;
    // The count covers matching requests that reached the draw, not failures: with times 3 and
    // failShare 0.5, three requests are drawn and fewer may fail. With times 0 the fault never
    // applies.
    if (active.fault.times && active.seen >= *active.fault.times) continue;
    ++active.seen;
    // One draw per matching request keeps the stream, and so the picks, repeatable.
    const double draw = static_cast<double>(active.random() >> 11) * 0x1.0p-53;
    // The draw is 53 random bits scaled to at least 0 and below 1, so a share of 1 picks every
    // time and 0 never does. A miss goes on to the next matching fault.
    if (draw < active.fault.failShare) return active.fault;
  }
  return std::nullopt;
}

}  // namespace Backend
