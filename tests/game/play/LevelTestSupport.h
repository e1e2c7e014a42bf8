// Small levels for tests of whole played levels: a few dozen cubes that the first missile
// brings down, written as level files into a test's data folder with a sequence over them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace PlayTest {

// A level file's text: a 4 x `height` x 4 block around the origin, circled at the block's height.
inline std::string TinyLevelJson(const std::string& name, float completeShare, int height = 6) {
  return R"({"name": ")" + name + R"(", "cubeSize": 0.7, "completeShare": )" + std::to_string(completeShare) +
         R"(, "boss": {"position": [0, 0, 0], "looseCubesCollide": false,
             "blocks": [{"origin": [-2, 0, -2], "count": [4, )" + std::to_string(height) + R"(, 4], "color": [0.6, 0.5, 0.4]}]},
           "gunTarget": [0, 2, 0],
           "path": {"points": [[0, 2, -10], [10, 2, 0], [0, 2, 10], [-10, 2, 0]], "speed": 3.0},
           "camera": {"position": [0, 5, -25], "lookAt": [0, 2, 0]},
           "coins": {"startAmount": 0, "spawnPoints": [[0, 700], [100, 700]]}})";
}

// Writes levels/<name>.json for each name and levels/sequence.json listing them in order.
inline void WriteTinySequence(const std::filesystem::path& dataFolder, const std::vector<std::string>& names,
                              float completeShare = 0.5f) {
  std::filesystem::create_directories(dataFolder / "levels");
  std::string list;
  for (const auto& name : names) {
    std::ofstream(dataFolder / "levels" / (name + ".json")) << TinyLevelJson(name, completeShare);
    list += (list.empty() ? "\"" : ", \"") + name + "\"";
  }
  std::ofstream(dataFolder / "levels" / "sequence.json") << "{\"levels\": [" << list << "]}";
}

}  // namespace PlayTest
