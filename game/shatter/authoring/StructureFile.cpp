// Reading, checking, writing and building structure files.
#include "game/shatter/authoring/StructureFile.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/physics/Collider.h"
#include "game/shatter/blocks/BlockDestructionParent.h"
#include "game/shatter/host/BlockDestructionHost.h"
#include "game/shatter/host/BranchEntry.h"

namespace Orvane::Shatter {
namespace {

using Json = nlohmann::ordered_json;

// Stores the message and yields false, so a check in ReadData can report a problem and stop in one
// return statement. Only the first problem found reaches the caller.
bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// An integer member as a signed value; unsigned numbers past the signed range do not fit.
std::optional<std::int64_t> IntegerOf(const Json& v) {
  // A float such as 3.0 is not an integer here and is refused rather than rounded.
  if (!v.is_number_integer()) return std::nullopt;
  // Without this test the conversion below would wrap: 18446744073709551615 would come out as -1
  // and pass for an empty cell.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t{std::numeric_limits<std::int64_t>::max()})
    return std::nullopt;
  return v.get<std::int64_t>();
}

// A number that is finite and within ±`limit`, as a float; anything else (including values
// that would turn into infinity as a float) is refused.
std::optional<float> BoundedFloat(const Json& v, double limit) {
  if (!v.is_number()) return std::nullopt;
  const double value = v.get<double>();
  // Tested as a double, before narrowing: 1e39 is finite here but beyond the float range, so the
  // cast must not be reached with it.
  if (!std::isfinite(value) || std::fabs(value) > limit) return std::nullopt;
  return static_cast<float>(value);
}

// Fills `out` in an order the checks depend on: the extents give the cell count, the pieces give
// the valid cell indices, and the identities of both structure and pieces must be known before the
// branches. On failure `out` is left partly filled, so the caller has to drop it.
bool ReadData(const Json& root, StructureFileData& out, std::string& error) {
  if (!root.is_object()) return Fail(error, "the file is not a JSON object");
  // A missing name keeps the default of StructureFileData, while an empty one is refused.
  if (root.contains("name")) {
    if (!root["name"].is_string() || root["name"].get<std::string>().empty())
      return Fail(error, "\"name\" must be a non-empty text");
    out.name = root["name"];
  }
  // The type is tested first because value() falls back only when the key is missing; on a value
  // of another type it throws.
  if (root.contains("id") && !root["id"].is_string()) return Fail(error, "\"id\" must be a text");
  out.id = root.value("id", std::string());
  // Indexing a const Json requires the key to exist, hence the contains() test before each lookup.
  const Json* extents = root.contains("extents") ? &root["extents"] : nullptr;
  if (!extents || !extents->is_array() || extents->size() != 3)
    return Fail(error, "\"extents\" must be an array of three integers");
  std::array<std::int64_t, 3> sizes{};
  for (int a = 0; a < 3; ++a) {
    const std::optional<std::int64_t> v = IntegerOf((*extents)[a]);
    if (!v || *v < 0 || *v > static_cast<std::int64_t>(kMaxStructureCells))
      return Fail(error, "\"extents\" must hold integers from 0 to 16777216");
    sizes[a] = *v;
    out.extents[a] = static_cast<std::int32_t>(*v);
  }
  // Extents that pass one by one can still multiply past the limit: 4096 x 4096 x 2 is 33554432
  // cells.
  const std::optional<std::uint64_t> counted = BoundedCellCount(sizes, kMaxStructureCells);
  if (!counted) return Fail(error, "the grid has more than 16777216 cells");
  const std::uint64_t cells = *counted;
  const Json* pieces = root.contains("pieces") ? &root["pieces"] : nullptr;
  if (pieces && !pieces->is_array()) return Fail(error, "\"pieces\" must be an array");
  // Starts with the structure's own name, so a piece cannot share that either. In a file without a
  // name, a piece called "Structure" is refused.
  std::set<std::string> names{out.name};
  if (pieces)
    for (const Json& p : *pieces) {
      StructureFilePiece piece;
      if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || p["name"].get<std::string>().empty())
        return Fail(error, "every piece needs a non-empty \"name\"");
      piece.name = p["name"];
      if (!names.insert(piece.name).second) return Fail(error, "the name \"" + piece.name + "\" is used twice");
      if (p.contains("id") && !p["id"].is_string()) return Fail(error, "piece \"" + piece.name + "\": \"id\" must be a text");
      piece.id = p.value("id", std::string());
      if (p.contains("position")) {
        const Json& pos = p["position"];
        // A value that is not an array of three is never indexed; it fails on the first axis with
        // the same message as a bad number.
        const bool triple = pos.is_array() && pos.size() == 3;
        for (int a = 0; a < 3; ++a) {
          const std::optional<float> v = triple ? BoundedFloat(pos[a], kMaxPiecePosition) : std::nullopt;
          if (!v)
            return Fail(error, "piece \"" + piece.name +
                                   "\": \"position\" must be three numbers from -16777216 to 16777216");
          piece.position[a] = *v;
        }
      }
      if (p.contains("health")) {
        // Only finiteness and range are checked, so zero or negative health is accepted. A
        // destructible piece built with it breaks at its first ProcessDamage.
        const std::optional<float> v = BoundedFloat(p["health"], std::numeric_limits<float>::max());
        if (!v)
          return Fail(error, "piece \"" + piece.name + "\": \"health\" must be a finite number that fits a float");
        piece.health = *v;
      }
      out.pieces.push_back(std::move(piece));
    }
  const Json* flat = root.contains("cells") ? &root["cells"] : nullptr;
  if (!flat || !flat->is_array()) return Fail(error, "\"cells\" must be an array");
  if (flat->size() != cells)
    return Fail(error, "\"cells\" has " + std::to_string(flat->size()) + " entries, the extents need " +
                           std::to_string(cells));
  out.cells.reserve(flat->size());
  for (const Json& c : *flat) {
    const std::optional<std::int64_t> v = IntegerOf(c);
    // With three pieces the valid entries are -1 to 2; with none, only -1. BuildStructure indexes
    // by these values without a further check.
    if (!v || *v < -1 || *v >= static_cast<std::int64_t>(out.pieces.size()))
      return Fail(error, "\"cells\" entries must be -1 or the index of a piece");
    out.cells.push_back(static_cast<std::int32_t>(*v));
  }
  if (root.contains("host")) {
    const Json& host = root["host"];
    if (!host.is_object()) return Fail(error, "\"host\" must be an object");
    if (host.contains("disintegrate") && !host["disintegrate"].is_boolean())
      return Fail(error, "\"host.disintegrate\" must be true or false");
    out.disintegrate = host.value("disintegrate", false);
    if (host.contains("branches")) {
      if (!host["branches"].is_array()) return Fail(error, "\"host.branches\" must be an array of texts");
      // Identities, unlike names, may be empty or repeated. A block without one puts "" in this
      // set, which is why empty segments are refused separately below.
      std::set<std::string> ids{out.id};
      for (const auto& p : out.pieces) ids.insert(p.id);
      for (const Json& entry : host["branches"]) {
        if (!entry.is_string()) return Fail(error, "\"host.branches\" must be an array of texts");
        for (const std::string& segment : SplitEntry(entry.get<std::string>()))
          if (segment.empty() || !ids.contains(segment))
            return Fail(error, "branch entry names an unknown block: \"" + segment + "\"");
        out.branches.push_back(entry);
      }
    }
  }
  return true;
}

}  // namespace

std::optional<StructureFileData> ParseStructureFile(std::string_view text, std::string& error) {
  // With exceptions turned off, a syntax error comes back as a discarded value instead of being
  // thrown.
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = "the file is not valid JSON";
    return std::nullopt;
  }
  StructureFileData data;
  if (!ReadData(root, data, error)) return std::nullopt;
  return data;
}

// Writes the data, then runs the result through ParseStructureFile, so the reader's rules are kept
// in one place. Saving therefore costs a full parse as well.
std::optional<std::string> WriteStructureFile(const StructureFileData& data, std::string& error) {
  Json root;
  root["name"] = data.name;
  root["id"] = data.id;
  root["extents"] = data.extents;
  root["cells"] = data.cells;
  root["pieces"] = Json::array();
  for (const auto& p : data.pieces)
    root["pieces"].push_back({{"name", p.name}, {"id", p.id}, {"position", p.position}, {"health", p.health}});
  // Written even when there was no host; BuildStructure creates one only if the branches are not
  // empty.
  root["host"] = {{"disintegrate", data.disintegrate}, {"branches", data.branches}};
  // JSON has no infinity or NaN (they would be written as null), and other values may break a
  // rule of the reader: hand out only text that reads back.
  std::string text;
  try {
    text = root.dump(1) + "\n";
  } catch (const Json::type_error&) {  // a name or identity that is not valid UTF-8
    error = "the structure cannot be saved: names and identities must be valid UTF-8 text";
    return std::nullopt;
  }
  std::string problem;
  // The parsed copy is dropped, as only the verdict counts. A NaN health, for instance, is refused
  // here because null is not a number.
  if (!ParseStructureFile(text, problem)) {
    error = "the structure cannot be saved: " + problem;
    return std::nullopt;
  }
  return text;
}

// The parent is set before the local position, so that the position is measured from the parent.
BlockDestructionChild* MakePiece(const std::string& name, Engine::Transform* parent, const Engine::Vector3& localPosition) {
  auto* go = Engine::GameObject::Create(name);
  go->transform()->SetParent(parent, false);
  go->transform()->SetLocalPosition(localPosition);
  go->AddComponent<Engine::BoxCollider>();
  return go->AddComponent<BlockDestructionChild>();
}

// Expects data that ParseStructureFile has accepted. The structure receives only its stored form,
// ArraySizes and SerializedArray; its working grid appears when RestoreArray runs in Start.
BuiltStructure BuildStructure(const StructureFileData& data, const Engine::Vector3& origin) {
  BuiltStructure built;
  auto* root = Engine::GameObject::Create(data.name);
  root->transform()->SetPosition(origin);
  built.structure = root->AddComponent<BlockDestructionParent>();
  built.structure->ID = data.id;
  for (const auto& p : data.pieces) {
    BlockDestructionChild* piece = MakePiece(p.name, root->transform(), {p.position[0], p.position[1], p.position[2]});
    piece->ID = p.id;
    piece->Health = p.health;
    // Kept in file order, because the cells refer to pieces by their index in this list.
    built.pieces.push_back(piece);
  }
  built.structure->ArraySizes = data.extents;
  built.structure->SerializedArray.reserve(data.cells.size());
  for (const std::int32_t c : data.cells)
    built.structure->SerializedArray.emplace_back(c < 0 ? nullptr : built.pieces[static_cast<std::size_t>(c)]);
  // Without branches no host is made, and the disintegrate setting has no effect.
  if (!data.branches.empty()) {
    built.host = Engine::GameObject::Create(data.name + " Host")->AddComponent<BlockDestructionHost>();
    built.host->Disintegrate = data.disintegrate;
    built.host->Parents.emplace();
    built.host->ChildrenIds = data.branches;
    for (const std::string& entry : data.branches) {
      const std::string_view head = EntryHead(entry);
      // The structure is tried first, then the pieces in file order, so a repeated identity
      // resolves to its first holder.
      BlockDestructionBase* block = nullptr;
      if (head == data.id) block = built.structure;
      for (std::size_t i = 0; i < data.pieces.size() && !block; ++i)
        if (data.pieces[i].id == head) block = built.pieces[i];
      if (!block) continue;
      // The link goes both ways: the block knows its host and the host lists the block. Two
      // entries with the same head list it twice.
      block->HostContainer = built.host;
      built.host->Parents->emplace_back(block);
    }
  }
  return built;
}

std::optional<BuiltStructure> LoadStructureFile(const std::string& path, const Engine::Vector3& origin) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string error = "the file cannot be read";
  std::optional<StructureFileData> data;
  // A file that did not open keeps the message set above. An empty file does open, and the parser
  // reports it as invalid JSON.
  if (file) data = ParseStructureFile(text.str(), error);
  if (!data) {
    Engine::Debug::LogError(path + ": " + error);
    return std::nullopt;
  }
  return BuildStructure(*data, origin);
}

// Reads SerializedArray, not the working grid, so later grid changes show up only after
// FlattenArray. `pieces` must hold no null, since every entry is dereferenced. Nothing is
// validated here; WriteStructureFile does that.
StructureFileData CaptureStructure(const BlockDestructionParent& structure, const BlockDestructionHost* host,
                                   const std::vector<BlockDestructionChild*>& pieces) {
  StructureFileData data;
  data.name = structure.gameObject()->name();
  data.id = structure.ID;
  data.extents = structure.ArraySizes;
  std::vector<const BlockDestructionChild*> order(pieces.begin(), pieces.end());
  // Finds a piece's index, appending it when new. With two listed pieces, an unlisted one met in a
  // cell gets index 2, and its further cells get 2 again.
  const auto indexOf = [&](const BlockDestructionChild* piece) {
    for (std::size_t i = 0; i < order.size(); ++i)
      if (order[i] == piece) return static_cast<std::int32_t>(i);
    order.push_back(piece);
    return static_cast<std::int32_t>(order.size() - 1);
  };
  for (const auto& ref : structure.SerializedArray) {
    const BlockDestructionChild* piece = ref.get();
    data.cells.push_back(piece ? indexOf(piece) : -1);
  }
  // Has to follow the loop over the cells, which may still add pieces to `order`.
  for (const BlockDestructionChild* piece : order) {
    // Taken from the world position, so it is relative to the structure even for a piece parented
    // elsewhere.
    const Engine::Vector3 local = structure.transform()->InverseTransformPoint(piece->transform()->position());
    data.pieces.push_back({piece->gameObject()->name(), piece->ID, {local.x, local.y, local.z}, piece->Health});
  }
  if (host) {
    data.disintegrate = host->Disintegrate;
    if (host->ChildrenIds) data.branches = *host->ChildrenIds;
  }
  return data;
}

}  // namespace Orvane::Shatter
