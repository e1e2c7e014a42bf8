// Level file reading with checks: a bad file gives an error that names the value at fault.
#include "game/play/level/Level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Turns the JSON text of a level into a Level, or throws a LevelError that says where and why.
// LoadLevelFile reads the bytes and passes them to ParseLevel, which parses them and then pulls
// each value it knows through a Reader that checks type and range. The Reader holds only the
// origin; the caller passes the place of each value, such as boss.blocks[2].count, and both end up
// in the message. Optional keys that are absent leave the Level's defaults standing, while the
// boss, its blocks and the path are required. LevelPath maps a level's name to its file.
class Reader {
 public:
  explicit Reader(std::string origin) : origin_(std::move(origin)) {}

  // Always throws, so code after a failed check may rely on the check. A message reads like "level
  // a.json: cubeSize: expected a positive number".
  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw LevelError("level " + origin_ + ": " + where + ": " + what);
  }

  float Number(const Json& j, const std::string& where) const {
    if (!j.is_number()) Fail(where, "expected a number");
    const double v = j.get<double>();
    // Tested as a double, before narrowing: 1e39 would already be infinity as a float. The limit
    // of one million itself is allowed, on both sides of zero.
    if (!std::isfinite(v) || std::fabs(v) > 1e6) Fail(where, "number out of range");
    return static_cast<float>(v);
  }
  float Positive(const Json& j, const std::string& where) const {
    const float v = Number(j, where);
    // Tested after narrowing, so a value such as 1e-60, which becomes 0 as a float, is refused
    // too.
    if (v <= 0.0f) Fail(where, "expected a positive number");
    return v;
  }
  // Both bounds are inclusive. hi must not be negative, because it is compared as unsigned below.
  // A value written as 3.0 is refused, since JSON parsing makes it a floating-point number.
  int Integer(const Json& j, const std::string& where, int lo, int hi) const {
    if (!j.is_number_integer()) Fail(where, "expected an integer");
    const std::string range = "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
    // Values past the signed 64-bit range arrive unsigned and would wrap when read as signed.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) Fail(where, range);
    const auto v = j.get<std::int64_t>();
    if (v < lo || v > hi) Fail(where, range);
    return static_cast<int>(v);
  }
  bool Bool(const Json& j, const std::string& where) const {
    if (!j.is_boolean()) Fail(where, "expected true or false");
    return j.get<bool>();
  }
  std::string Text(const Json& j, const std::string& where) const {
    if (!j.is_string()) Fail(where, "expected a text");
    return j.get<std::string>();
  }
  template <int N>
  std::array<float, N> Floats(const Json& j, const std::string& where) const {
    // The length must match exactly, so a colour with a fourth number is an error and not cut
    // short.
    if (!j.is_array() || j.size() != N) Fail(where, "expected " + std::to_string(N) + " numbers");
    std::array<float, N> out{};
    // Adds the index to the place, so a bad second value is reported as boss.position[1].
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
  // Gives back the same reference, so a caller can check and bind in one line without a copy. The
  // result lives only as long as the parsed document; Object works the same way.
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

// Bounds each origin coordinate to -10,000 to 10,000 and each count to 1 to 10,000, for blocks and
// joints alike.
constexpr int kGridLimit = 10'000;

// Reads the text again without building anything, to learn where the parser stopped: not every
// parse failure carries a position of its own.
class ErrorFinder final : public nlohmann::json_sax<Json> {
 public:
  std::size_t position = 0;

  // Returning true tells the parser to go on; the values themselves are dropped.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // Called for syntax errors and for numbers out of range alike. Returning false ends the parse
  // without an exception, so the error being handled is not replaced by a second one.
  bool parse_error(std::size_t at, const std::string&, const Json::exception&) override {
    position = at;
    return false;
  }
};

// Line and column (both from 1) of the character at the 1-based byte position the parser stopped at.
std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view text, std::size_t byte) {
  // Keeps the text in front of the reported byte. The clamps cover a position of 0 and one past
  // the end, as when the text breaks off early.
  const std::string_view before = text.substr(0, std::min(text.size(), byte > 0 ? byte - 1 : 0));
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t lineStart = before.rfind('\n');
  // Counts from just after the last newline. For "{", a newline, two spaces and "x", with byte 5
  // reported, four bytes come before: the line is 2 and the column 1 + 4 - 2 = 3. Columns count
  // bytes, so a multi-byte character takes up several.
  const std::size_t column = 1 + before.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
  return {line, column};
}

}  // namespace

Engine::Vector3 Level::CellPosition(int x, int y, int z) const {
  // Cell (0, 0, 0) lies on bossPosition itself and cells may be negative: with cubeSize 0.5, cell
  // (2, 0, -1) is offset by (1, 0, -0.5).
  return bossPosition + Engine::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) * cubeSize;
}

Level ParseLevel(std::string_view text, std::string_view origin) {
  const Reader r{std::string(origin)};
  Json root;
  try {
    root = Json::parse(text.begin(), text.end());
  } catch (const Json::exception&) {  // syntax errors, and numbers too large for a double
    ErrorFinder finder;
    // The result is not needed: this pass runs only after a failure, to fill in the position.
    Json::sax_parse(text.begin(), text.end(), &finder);
    const auto [line, column] = LineAndColumn(text, finder.position);
    r.Fail("file", "not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column));
  }
  // A list or a bare number is valid JSON too, but the key lookups below need an object.
  r.Object(root, "file");

  Level level;
  // Without a name the level is called after its origin, which for a level read from disk is the
  // path.
  level.name = root.contains("name") ? r.Text(root["name"], "name") : std::string(origin);
  if (root.contains("cubeSize")) level.cubeSize = r.Positive(root["cubeSize"], "cubeSize");

  if (!root.contains("boss")) r.Fail("boss", "missing");
  // A const view into root, where [] with an absent key is undefined. Each optional key is
  // therefore tested with contains first, and each required one fails when missing.
  const Json& boss = r.Object(root["boss"], "boss");
  if (boss.contains("position")) level.bossPosition = r.Vec3(boss["position"], "boss.position");
  if (boss.contains("looseCubesCollide")) {
    level.looseCubesCollide = r.Bool(boss["looseCubesCollide"], "boss.looseCubesCollide");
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
    // The total runs over all blocks, so the message names the block that crossed the limit. Cells
    // covered by two blocks count twice.
    if (cubes > Level::kMaxCubes) r.Fail(where, "more than " + std::to_string(Level::kMaxCubes) + " cubes in the level");
    level.blocks.push_back(block);
  }
  // Catches a list that is present but empty.
  if (level.blocks.empty()) r.Fail("boss.blocks", "the boss needs at least one block");
  if (boss.contains("joints")) {
    const Json& joints = r.Array(boss["joints"], "boss.joints");
    if (joints.size() > Level::kMaxJoints)
      r.Fail("boss.joints", "more than " + std::to_string(Level::kMaxJoints) + " joints in the level");
    // Needs 64 bits: a single joint may span 10,000 x 10,000 x 10,000 = 10^12 cells before the
    // limit is checked.
    long long jointCells = 0;
    for (std::size_t i = 0; i < joints.size(); ++i) {
      const std::string where = "boss.joints[" + std::to_string(i) + "]";
      const Json& j = r.Object(joints[i], where);
      if (!j.contains("origin") || !j.contains("count")) r.Fail(where, "needs origin and count");
      LevelJoint joint;
      joint.origin = r.Cells(j["origin"], where + ".origin", -kGridLimit, kGridLimit);
      joint.count = r.Cells(j["count"], where + ".count", 1, kGridLimit);
      // The cells bound both the work of filling the joints and the length of their lists.
      jointCells += static_cast<long long>(joint.count[0]) * joint.count[1] * joint.count[2];
      if (jointCells > Level::kMaxJointCells)
        r.Fail(where, "the joints cover more than " + std::to_string(Level::kMaxJointCells) + " cells in all");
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
  // BuildCopter places the helicopter on the first point without checking that there is one, so
  // this test must stay.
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
    // Read with Number, so zero and negative distances are accepted, unlike the follow duration
    // above.
    if (m.contains("cameraFreeDistance"))
      level.cameraFreeDistance = r.Number(m["cameraFreeDistance"], "missile.cameraFreeDistance");
    if (m.contains("initialCamera")) {
      level.initialCamera = r.Bool(m["initialCamera"], "missile.initialCamera");
    }
  }
  if (root.contains("crosshairSensitivity"))
    level.crosshairSensitivity = r.Positive(root["crosshairSensitivity"], "crosshairSensitivity");
  if (root.contains("completeShare")) {
    level.completeShare = r.Number(root["completeShare"], "completeShare");
    // Both ends are excluded, and the float is what is compared: 0.99999999 rounds to 1 and is
    // refused.
    if (level.completeShare <= 0.0f || level.completeShare >= 1.0f) r.Fail("completeShare", "expected a number between 0 and 1");
  }
  if (root.contains("coins")) {
    const Json& coins = r.Object(root["coins"], "coins");
    // The upper bound of one billion fits a 32-bit int, whose maximum is 2,147,483,647.
    if (coins.contains("startAmount"))
      level.coinStartAmount = r.Integer(coins["startAmount"], "coins.startAmount", 0, 1'000'000'000);
    // An absent or empty list is no error and leaves the level without spawn points.
    if (coins.contains("spawnPoints")) {
      const Json& spawn = r.Array(coins["spawnPoints"], "coins.spawnPoints");
      for (std::size_t i = 0; i < spawn.size(); ++i)
        level.coinSpawnPoints.push_back(r.Vec2(spawn[i], "coins.spawnPoints[" + std::to_string(i) + "]"));
    }
  }
  return level;
}

Level LoadLevelFile(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are on disk, so reported positions match the file's bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LevelError("level " + path.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseLevel(text.str(), path.string());
}

std::filesystem::path LevelPath(std::string_view nameOrPath, const std::filesystem::path& dataFolder) {
  const std::string name(nameOrPath);
  // A path is used as given, without the data folder. The size test keeps a bare ".json" out; it
  // then fails the check below because of its dot.
  if (name.size() > 5 && name.ends_with(".json")) return std::filesystem::path(name);
  // Allows 1 to 64 characters without dots or slashes, so a plain name cannot lead out of the
  // levels folder: "level_03" becomes levels/level_03.json under the data folder, while "a/b"
  // throws.
  const bool plain = !name.empty() && name.size() <= 64 && name.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string::npos;
  if (!plain) throw LevelError("level name '" + name + "': use letters, digits, '-' and '_', or a path to a .json file");
  return dataFolder / "levels" / (name + ".json");
}
