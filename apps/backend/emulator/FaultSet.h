// Backend::FaultSet: the faults injected per route (an exact path, or a prefix ending in '/'):
// a status instead of the real answer, a delay, a stall or a dropped connection part-way through
// the body, for a seeded share of the matching requests or only the first N. Thread-safe.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Backend {

struct Fault {
  std::string route;                       // "/api/queue", or a prefix such as "/content/"
  std::optional<int> status;               // answered instead of the real answer; none: real answer
  int delayMs = 0;                         // waited before answering
  std::optional<std::size_t> stallAfterBytes;  // body bytes sent before the answer stalls
  std::optional<std::size_t> dropAfterBytes;   // body bytes sent before the connection is dropped
  double failShare = 1.0;                  // share of matching requests that fail
  std::uint64_t seed = 1;                  // of the random stream that picks them
  std::optional<std::uint64_t> times;      // only the first N matching requests can fail

  bool Matches(std::string_view path) const;
};

// Parses one fault object, or an array of them; the error names the member at fault.
std::variant<std::vector<Fault>, std::string> ParseFaults(const nlohmann::ordered_json& json);
nlohmann::ordered_json FaultToJson(const Fault& fault);

class FaultSet {
 public:
  // Replaces the whole set; every fault starts its random stream and its count afresh.
  void Replace(std::vector<Fault> faults);
  void Clear();
  nlohmann::ordered_json Describe() const;
  // The fault to apply to a request for `path`: the first one that matches and picks it.
  std::optional<Fault> Decide(std::string_view path);

 private:
  struct Active {
    Fault fault;
    std::mt19937_64 random;
    std::uint64_t seen = 0;
  };
  mutable std::mutex mutex_;
  std::vector<Active> faults_;
};

}  // namespace Backend
