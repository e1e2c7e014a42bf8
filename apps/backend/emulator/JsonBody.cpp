// Depth-checked JSON parsing and lossless-where-possible serialization.
#include "JsonBody.h"

namespace Backend {
namespace {

// Brackets outside strings, counted without building anything.
bool NestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 64, the 64th open bracket passes and the 65th is refused.
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      // Stray closing brackets can take this below zero; the parser then rejects such text.
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<nlohmann::ordered_json> ParseJsonBody(std::string_view body) {
  if (NestsDeeperThan(body, MaxJsonDepth)) return std::nullopt;
  auto value = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a discarded value is how the parser reports failure.
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string DumpJson(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string ErrorJson(const std::string& message) { return DumpJson(nlohmann::ordered_json{{"error", message}}); }

}  // namespace Backend
