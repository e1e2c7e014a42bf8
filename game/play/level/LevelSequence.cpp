// Reading the level sequence and picking a level from it.
#include "game/play/level/LevelSequence.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(std::string_view origin, const std::string& what) {
  throw LevelError("level sequence " + std::string(origin) + ": " + what);
}

// A missing key keeps the fallback. The type is tested first because reading a text as a number
// would throw the JSON library's exception instead of a LevelError.
float Factor(const Json& harder, const char* key, float fallback, std::string_view origin) {
  if (!harder.contains(key)) return fallback;
  const Json& j = harder[key];
  if (!j.is_number() || !std::isfinite(j.get<double>()) || j.get<double>() <= 0.0 || j.get<double>() > 10.0)
    Fail(origin, std::string("harder.") + key + ": expected a number above 0, at most 10");
  return j.get<float>();
}

}  // namespace

// With three levels, number 2 gives the third level at round 0, number 3 the same level at round 1
// and number 5 at round 3. An empty list gives an empty name, which Load reports as an error.
LevelSequence::Pick LevelSequence::At(int levelNumber) const {
  if (levels.empty()) return {};
  const auto n = static_cast<long long>(levels.size());
  const long long i = std::max(levelNumber, 0);
  if (i < n) return {levels[static_cast<std::size_t>(i)], 0};
  return {levels.back(), static_cast<int>(i - n + 1)};
}

// Scales the values the level holds now by the full power of the round, so it must be applied once
// to a freshly read level; a second call would compound the effect.
void LevelSequence::MakeHarder(Level& level, int round) const {
  if (round <= 0) return;
  const float r = static_cast<float>(std::min(round, 1000));
  // The floor is never above the level's own share: a level at 0.2 with a minShare of 0.5 stays at
  // 0.2 instead of becoming easier.
  const float floor = std::min(level.completeShare, std::max(minShare, kMinCompleteShare));
  // A share of 0.6 with factor 0.8 becomes 0.384 in round 2, or 0.5 when minShare is 0.5.
  level.completeShare = std::clamp(level.completeShare * std::pow(shareFactor, r), floor, 0.99f);
  // With factor 1.15 a speed of 4 becomes 4.6 in round 1; from round 8 on, where the power passes
  // 3, it stays at 12.
  level.pathSpeed *= std::clamp(std::pow(speedFactor, r), 1.0f / kMaxSpeedGain, kMaxSpeedGain);
}

Level LevelSequence::Load(int levelNumber, const std::filesystem::path& dataFolder) const {
  const Pick pick = At(levelNumber);
  if (pick.level.empty()) throw LevelError("level sequence: no levels");
  Level level = LoadLevelFile(LevelPath(pick.level, dataFolder));
  MakeHarder(level, pick.round);
  return level;
}

LevelSequence ParseLevelSequence(std::string_view text, std::string_view origin) {
  Json root;
  try {
    root = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    Fail(origin, std::string("not JSON: ") + e.what());
  }
  // The key is looked for before it is indexed, since indexing a mutable JSON object by a missing
  // key would insert it.
  if (!root.is_object() || !root.contains("levels") || !root["levels"].is_array()) Fail(origin, "expected {\"levels\": [...]}");
  const Json& list = root["levels"];
  if (list.empty() || list.size() > LevelSequence::kMaxLevels)
    Fail(origin, "levels: expected 1 to " + std::to_string(LevelSequence::kMaxLevels) + " names");
  LevelSequence sequence;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) Fail(origin, "levels[" + std::to_string(i) + "]: expected a text");
    const auto name = list[i].get<std::string>();
    // Only plain names, which stay inside the levels folder, are taken from the file.
    if (name.ends_with(".json")) Fail(origin, "levels[" + std::to_string(i) + "]: expected a level name, not a path");
    // LevelPath is called only for its name check; no file is opened. Its error is rethrown with
    // the index of the entry.
    try {
      (void)LevelPath(name, {});
    } catch (const LevelError& e) {
      Fail(origin, "levels[" + std::to_string(i) + "]: " + e.what());
    }
    sequence.levels.push_back(name);
  }
  if (root.contains("harder")) {
    const Json& harder = root["harder"];
    if (!harder.is_object()) Fail(origin, "harder: expected an object");
    sequence.shareFactor = Factor(harder, "shareFactor", sequence.shareFactor, origin);
    sequence.speedFactor = Factor(harder, "speedFactor", sequence.speedFactor, origin);
    sequence.minShare = Factor(harder, "minShare", sequence.minShare, origin);
    // Factor allows values up to 10, which suits multipliers; a share needs this tighter bound.
    if (sequence.minShare >= 1.0f) Fail(origin, "harder.minShare: expected a number below 1");
  }
  return sequence;
}

LevelSequence LoadLevelSequence(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LevelError("level sequence " + path.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  // The parser only views this temporary string, which lives until the call returns; the names are
  // copied into the sequence.
  return ParseLevelSequence(text.str(), path.string());
}
