// Structure files: a structure's extents, flat array, pieces and branch table as JSON, read
// by the authoring tool and by scenes that build the structure from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "game/shatter/grid/GridSize.h"

namespace Engine {
class Transform;
}

namespace Orvane::Shatter {

class BlockDestructionChild;
class BlockDestructionHost;
class BlockDestructionParent;

struct StructureFilePiece {
  std::string name;
  std::string id;
  std::array<float, 3> position{0.0f, 0.0f, 0.0f};  // relative to the structure
  float health = 1.0f;
};

struct StructureFileData {
  std::string name = "Structure";
  std::string id;
  std::array<std::int32_t, 3> extents{0, 0, 0};
  std::vector<std::int32_t> cells;  // flat order; index into pieces, -1 for an empty cell
  std::vector<StructureFilePiece> pieces;
  bool disintegrate = false;             // the host's setting
  std::vector<std::string> branches;     // host entries: identities joined by "|"
};

// Largest grid a file may describe, in cells (zero extents counted as one).
inline constexpr std::uint64_t kMaxStructureCells = kMaxGridCells;
// Largest distance of a piece from its structure along any axis: past 2^24 a float no longer
// tells neighbouring unit cells apart.
inline constexpr double kMaxPiecePosition = 16777216.0;

// Parses and checks a file's text; on failure returns nothing and sets `error`. Numbers must be
// finite and in range: positions within ±kMaxPiecePosition, health within the float range.
std::optional<StructureFileData> ParseStructureFile(std::string_view text, std::string& error);
// The file's text, or nothing with `error` set when the data would make a file that
// ParseStructureFile refuses (non-finite numbers, bad extents or cells, repeated names).
std::optional<std::string> WriteStructureFile(const StructureFileData& data, std::string& error);

// Scene objects made from a file: one structure object, a piece object per piece (with a unit
// box collider) and, when the file has branches, a host.
struct BuiltStructure {
  BlockDestructionParent* structure = nullptr;
  BlockDestructionHost* host = nullptr;
  std::vector<BlockDestructionChild*> pieces;
};
BuiltStructure BuildStructure(const StructureFileData& data, const Engine::Vector3& origin);
// One piece object: named, at `localPosition` under `parent` (or at the root), with a unit box
// collider and its BlockDestructionChild.
BlockDestructionChild* MakePiece(const std::string& name, Engine::Transform* parent,
                                 const Engine::Vector3& localPosition = Engine::Vector3(0.0f));
// Reads a file and builds it; logs the error and builds nothing when the file is bad.
std::optional<BuiltStructure> LoadStructureFile(const std::string& path, const Engine::Vector3& origin);

// The file form of a structure, its pieces (`pieces` first, in order, then any other piece of
// the grid) and its host.
StructureFileData CaptureStructure(const BlockDestructionParent& structure, const BlockDestructionHost* host,
                                   const std::vector<BlockDestructionChild*>& pieces);

}  // namespace Orvane::Shatter
