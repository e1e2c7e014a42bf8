// Reading, checking, writing and building structure files.
#include "game/shatter/authoring/StructureFile.h"

#include <fstream>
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

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

bool ReadData(const Json& root, StructureFileData& out, std::string& error) {
  if (!root.is_object()) return Fail(error, "the file is not a JSON object");
  if (root.contains("name")) {
    if (!root["name"].is_string() || root["name"].get<std::string>().empty())
      return Fail(error, "\"name\" must be a non-empty text");
    out.name = root["name"];
  }
  if (root.contains("id") && !root["id"].is_string()) return Fail(error, "\"id\" must be a text");
  out.id = root.value("id", std::string());
  const Json* extents = root.contains("extents") ? &root["extents"] : nullptr;
  if (!extents || !extents->is_array() || extents->size() != 3)
    return Fail(error, "\"extents\" must be an array of three integers");
  std::uint64_t cells = 1;
  for (int a = 0; a < 3; ++a) {
    const Json& v = (*extents)[a];
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > (1 << 24))
      return Fail(error, "\"extents\" must hold integers from 0 to 16777216");
    out.extents[a] = v.get<std::int32_t>();
    cells *= static_cast<std::uint64_t>(out.extents[a]);
  }
  if (cells > kMaxStructureCells) return Fail(error, "the grid has more than 16777216 cells");
  const Json* pieces = root.contains("pieces") ? &root["pieces"] : nullptr;
  if (pieces && !pieces->is_array()) return Fail(error, "\"pieces\" must be an array");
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
        if (!pos.is_array() || pos.size() != 3 || !pos[0].is_number() || !pos[1].is_number() || !pos[2].is_number())
          return Fail(error, "piece \"" + piece.name + "\": \"position\" must be three numbers");
        for (int a = 0; a < 3; ++a) piece.position[a] = pos[a].get<float>();
      }
      if (p.contains("health")) {
        if (!p["health"].is_number()) return Fail(error, "piece \"" + piece.name + "\": \"health\" must be a number");
        piece.health = p["health"].get<float>();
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
    if (!c.is_number_integer() || c.get<std::int64_t>() < -1 ||
        c.get<std::int64_t>() >= static_cast<std::int64_t>(out.pieces.size()))
      return Fail(error, "\"cells\" entries must be -1 or the index of a piece");
    out.cells.push_back(c.get<std::int32_t>());
  }
  if (root.contains("host")) {
    const Json& host = root["host"];
    if (!host.is_object()) return Fail(error, "\"host\" must be an object");
    if (host.contains("disintegrate") && !host["disintegrate"].is_boolean())
      return Fail(error, "\"host.disintegrate\" must be true or false");
    out.disintegrate = host.value("disintegrate", false);
    if (host.contains("branches")) {
      if (!host["branches"].is_array()) return Fail(error, "\"host.branches\" must be an array of texts");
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
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = "the file is not valid JSON";
    return std::nullopt;
  }
  StructureFileData data;
  if (!ReadData(root, data, error)) return std::nullopt;
  return data;
}

std::string WriteStructureFile(const StructureFileData& data) {
  Json root;
  root["name"] = data.name;
  root["id"] = data.id;
  root["extents"] = data.extents;
  root["cells"] = data.cells;
  root["pieces"] = Json::array();
  for (const auto& p : data.pieces)
    root["pieces"].push_back({{"name", p.name}, {"id", p.id}, {"position", p.position}, {"health", p.health}});
  root["host"] = {{"disintegrate", data.disintegrate}, {"branches", data.branches}};
  return root.dump(1) + "\n";
}

BlockDestructionChild* MakePiece(const std::string& name, Engine::Transform* parent, const Engine::Vector3& localPosition) {
  auto* go = Engine::GameObject::Create(name);
  go->transform()->SetParent(parent, false);
  go->transform()->SetLocalPosition(localPosition);
  go->AddComponent<Engine::BoxCollider>();
  return go->AddComponent<BlockDestructionChild>();
}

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
    built.pieces.push_back(piece);
  }
  built.structure->ArraySizes = data.extents;
  built.structure->SerializedArray.reserve(data.cells.size());
  for (const std::int32_t c : data.cells)
    built.structure->SerializedArray.emplace_back(c < 0 ? nullptr : built.pieces[static_cast<std::size_t>(c)]);
  if (!data.branches.empty()) {
    built.host = Engine::GameObject::Create(data.name + " Host")->AddComponent<BlockDestructionHost>();
    built.host->Disintegrate = data.disintegrate;
    built.host->Parents.emplace();
    built.host->ChildrenIds = data.branches;
    for (const std::string& entry : data.branches) {
      const std::string_view head = EntryHead(entry);
      BlockDestructionBase* block = nullptr;
      if (head == data.id) block = built.structure;
      for (std::size_t i = 0; i < data.pieces.size() && !block; ++i)
        if (data.pieces[i].id == head) block = built.pieces[i];
      if (!block) continue;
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
  if (file) data = ParseStructureFile(text.str(), error);
  if (!data) {
    Engine::Debug::LogError(path + ": " + error);
    return std::nullopt;
  }
  return BuildStructure(*data, origin);
}

StructureFileData CaptureStructure(const BlockDestructionParent& structure, const BlockDestructionHost* host,
                                   const std::vector<BlockDestructionChild*>& pieces) {
  StructureFileData data;
  data.name = structure.gameObject()->name();
  data.id = structure.ID;
  data.extents = structure.ArraySizes;
  std::vector<const BlockDestructionChild*> order(pieces.begin(), pieces.end());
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
  for (const BlockDestructionChild* piece : order) {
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
