// Level file reading with checks: a bad file gives an error that names the value at fault.
#include "game/play/level/Level.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

class Reader {
 public:
  explicit Reader(std::string origin) : origin_(std::move(origin)) {}

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw LevelError("level " + origin_ + ": " + where + ": " + what);
  }

  float Number(const Json& j, const std::string& where) const {
    if (!j.is_number()) Fail(where, "expected a number");
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > 1e6) Fail(where, "number out of range");
    return static_cast<float>(v);
  }
  float Positive(const Json& j, const std::string& where) const {
    const float v = Number(j, where);
    if (v <= 0.0f) Fail(where, "expected a positive number");
    return v;
  }
  int Integer(const Json& j, const std::string& where, int lo, int hi) const {
    if (!j.is_number_integer()) Fail(where, "expected an integer");
    const auto v = j.get<long long>();
    if (v < lo || v > hi) Fail(where, "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<int>(v);
  }
  template <int N>
  std::array<float, N> Floats(const Json& j, const std::string& where) const {
    if (!j.is_array() || j.size() != N) Fail(where, "expected " + std::to_string(N) + " numbers");
    std::array<float, N> out{};
    for (int i = 0; i < N; ++i) out[i] = Number(j[i], where + "[" + std::to_string(i) + "]");
    return out;
  }
  Engine::Vector3 Vec3(const Json& j, const std::string& where) const {
    const auto v = Floats<3>(j, where);
    return {v[0], v[1], v[2]};
  }
  Engine::Vector2 Vec2(const Json& j, const std::string& where) const {
    const auto v = Floats<2>(j, where);
    return {v[0], v[1]};
  }
  std::array<int, 3> Cells(const Json& j, const std::string& where, int lo, int hi) const {
    if (!j.is_array() || j.size() != 3) Fail(where, "expected 3 integers");
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) out[i] = Integer(j[i], where + "[" + std::to_string(i) + "]", lo, hi);
    return out;
  }
  const Json& Array(const Json& j, const std::string& where) const {
    if (!j.is_array()) Fail(where, "expected a list");
    return j;
  }
  const Json& Object(const Json& j, const std::string& where) const {
    if (!j.is_object()) Fail(where, "expected an object");
    return j;
  }

 private:
  std::string origin_;
};

constexpr int kGridLimit = 10'000;

}  // namespace

Engine::Vector3 Level::CellPosition(int x, int y, int z) const {
  return bossPosition + Engine::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) * cubeSize;
}

Level ParseLevel(std::string_view text, std::string_view origin) {
  const Reader r{std::string(origin)};
  Json root = Json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded()) r.Fail("file", "not valid JSON");
  r.Object(root, "file");

  Level level;
  level.name = root.value("name", std::string(origin));
  if (root.contains("cubeSize")) level.cubeSize = r.Positive(root["cubeSize"], "cubeSize");

  if (!root.contains("boss")) r.Fail("boss", "missing");
  const Json& boss = r.Object(root["boss"], "boss");
  if (boss.contains("position")) level.bossPosition = r.Vec3(boss["position"], "boss.position");
  if (boss.contains("looseCubesCollide")) {
    if (!boss["looseCubesCollide"].is_boolean()) r.Fail("boss.looseCubesCollide", "expected true or false");
    level.looseCubesCollide = boss["looseCubesCollide"].get<bool>();
  }
  if (!boss.contains("blocks")) r.Fail("boss.blocks", "missing");
  long cubes = 0;
  const Json& blocks = r.Array(boss["blocks"], "boss.blocks");
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string where = "boss.blocks[" + std::to_string(i) + "]";
    const Json& b = r.Object(blocks[i], where);
    LevelBlock block;
    if (!b.contains("origin") || !b.contains("count")) r.Fail(where, "needs origin and count");
    block.origin = r.Cells(b["origin"], where + ".origin", -kGridLimit, kGridLimit);
    block.count = r.Cells(b["count"], where + ".count", 1, kGridLimit);
    if (b.contains("color")) {
      const auto c = r.Floats<3>(b["color"], where + ".color");
      block.color = Engine::Color(c[0], c[1], c[2], 1.0f);
    }
    cubes += static_cast<long>(block.count[0]) * block.count[1] * block.count[2];
    if (cubes > Level::kMaxCubes) r.Fail(where, "more than " + std::to_string(Level::kMaxCubes) + " cubes in the level");
    level.blocks.push_back(block);
  }
  if (level.blocks.empty()) r.Fail("boss.blocks", "the boss needs at least one block");
  if (boss.contains("joints")) {
    const Json& joints = r.Array(boss["joints"], "boss.joints");
    for (std::size_t i = 0; i < joints.size(); ++i) {
      const std::string where = "boss.joints[" + std::to_string(i) + "]";
      const Json& j = r.Object(joints[i], where);
      if (!j.contains("origin") || !j.contains("count")) r.Fail(where, "needs origin and count");
      LevelJoint joint;
      joint.origin = r.Cells(j["origin"], where + ".origin", -kGridLimit, kGridLimit);
      joint.count = r.Cells(j["count"], where + ".count", 1, kGridLimit);
      level.joints.push_back(joint);
    }
  }

  if (root.contains("gunTarget")) level.gunTarget = r.Vec3(root["gunTarget"], "gunTarget");
  if (!root.contains("path")) r.Fail("path", "missing");
  const Json& path = r.Object(root["path"], "path");
  if (!path.contains("points")) r.Fail("path.points", "missing");
  const Json& points = r.Array(path["points"], "path.points");
  for (std::size_t i = 0; i < points.size(); ++i)
    level.pathPoints.push_back(r.Vec3(points[i], "path.points[" + std::to_string(i) + "]"));
  if (level.pathPoints.size() < 2) r.Fail("path.points", "the path needs at least 2 points");
  if (path.contains("speed")) level.pathSpeed = r.Positive(path["speed"], "path.speed");

  if (root.contains("camera")) {
    const Json& cam = r.Object(root["camera"], "camera");
    if (cam.contains("position")) level.cameraPosition = r.Vec3(cam["position"], "camera.position");
    if (cam.contains("lookAt")) level.cameraLookAt = r.Vec3(cam["lookAt"], "camera.lookAt");
  }
  if (root.contains("missile")) {
    const Json& m = r.Object(root["missile"], "missile");
    if (m.contains("cameraFollowDuration"))
      level.cameraFollowDuration = r.Positive(m["cameraFollowDuration"], "missile.cameraFollowDuration");
    if (m.contains("cameraFreeDistance"))
      level.cameraFreeDistance = r.Number(m["cameraFreeDistance"], "missile.cameraFreeDistance");
    if (m.contains("initialCamera")) {
      if (!m["initialCamera"].is_boolean()) r.Fail("missile.initialCamera", "expected true or false");
      level.initialCamera = m["initialCamera"].get<bool>();
    }
  }
  if (root.contains("crosshairSensitivity"))
    level.crosshairSensitivity = r.Positive(root["crosshairSensitivity"], "crosshairSensitivity");
  if (root.contains("coins")) {
    const Json& coins = r.Object(root["coins"], "coins");
    if (coins.contains("startAmount"))
      level.coinStartAmount = r.Integer(coins["startAmount"], "coins.startAmount", 0, 1'000'000'000);
    if (coins.contains("spawnPoints")) {
      const Json& spawn = r.Array(coins["spawnPoints"], "coins.spawnPoints");
      for (std::size_t i = 0; i < spawn.size(); ++i)
        level.coinSpawnPoints.push_back(r.Vec2(spawn[i], "coins.spawnPoints[" + std::to_string(i) + "]"));
    }
  }
  return level;
}

Level LoadLevelFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LevelError("level " + path.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseLevel(text.str(), path.string());
}

std::filesystem::path LevelPath(std::string_view nameOrPath, const std::filesystem::path& dataFolder) {
  const std::string name(nameOrPath);
  if (name.size() > 5 && name.ends_with(".json")) return std::filesystem::path(name);
  const bool plain = !name.empty() && name.size() <= 64 && name.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string::npos;
  if (!plain) throw LevelError("level name '" + name + "': use letters, digits, '-' and '_', or a path to a .json file");
  return dataFolder / "levels" / (name + ".json");
}
