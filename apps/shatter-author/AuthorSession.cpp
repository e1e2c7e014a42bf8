// Script operations of the authoring tool mapped onto the structure's and host's loaders.
#include "AuthorSession.h"

#include <charconv>
#include <sstream>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "game/shatter/authoring/ManualArrayLoader.h"
#include "game/shatter/authoring/ManualHostLoader.h"
#include "game/shatter/blocks/BlockDestructionParent.h"
#include "game/shatter/host/BlockDestructionHost.h"

namespace ShatterAuthor {
namespace {

using namespace Orvane::Shatter;

// Succeeds only when the whole text is one number that fits an int. "12x" stops at the x and
// fails, as do an empty text and a leading plus. A failed call may already have changed `value`
// ("12x" stores 12), so callers must not read it after false.
bool ParseInt(const std::string& text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

Engine::RunOptions HeadlessOptions() {
  Engine::RunOptions options;
  options.manualClock = true;
  options.batchMode = true;
  return options;
}

// Writes a cell as it appears in listings: 1, 0, 2 becomes "(1, 0, 2)".
std::string CellText(int x, int y, int z) {
  std::string text(1, '(');
  text += std::to_string(x);
  text += ", ";
  text += std::to_string(y);
  text += ", ";
  text += std::to_string(z);
  text += ')';
  return text;
}

// The first error an operation logged, if any.
std::optional<std::string> FirstError(const Engine::LogCapture& capture) {
  // Warnings and plain messages are passed over, so an operation that logs nothing worse counts as
  // a success.
  for (const Engine::LogEntry& entry : capture.Entries())
    if (entry.type == Engine::LogType::Error || entry.type == Engine::LogType::Exception) return entry.message;
  return std::nullopt;
}

}  // namespace

// The runtime is made in the initializer list because the body already builds game objects in it.
AuthorSession::AuthorSession(const StructureFileData& data, std::ostream& out, std::shared_ptr<GuidSource> ids)
    : out_(out), runtime_(std::make_unique<Engine::Runtime>(HeadlessOptions())) {
  built_ = BuildStructure(data, Engine::Vec3::zero);
  // The structure data may come without a host. One is then made, so that the host loader exists
  // and the branch operations have something to work on.
  if (!built_.host) {
    built_.host = Engine::GameObject::Create(data.name + " Host")->AddComponent<BlockDestructionHost>();
    built_.host->Disintegrate = data.disintegrate;
  }
  built_.host->IdSource = std::move(ids);
  // Each loader pointer is fetched after its AttachLoader call. The operations use both pointers
  // without a null test.
  built_.structure->AttachLoader();
  arrayLoader_ = built_.structure->GetComponent<ManualArrayLoader>();
  built_.host->AttachLoader();
  hostLoader_ = built_.host->GetComponent<ManualHostLoader>();
}

// Members go in reverse order of declaration, so the built structure is released before the
// runtime it was made in. Keep `runtime_` declared ahead of `built_`.
AuthorSession::~AuthorSession() = default;

// Exact, case-sensitive match; the first piece wins if two share a name. Place takes null as the
// sign that a piece may have to be created.
BlockDestructionChild* AuthorSession::PieceNamed(const std::string& name) const {
  for (BlockDestructionChild* piece : built_.pieces)
    if (piece->gameObject()->name() == name) return piece;
  return nullptr;
}

// The structure's own name is tried first and would hide a piece of the same name, which is why
// Place refuses to create one. `error` is set only when null is returned.
BlockDestructionBase* AuthorSession::BlockNamed(const std::string& name, std::string& error) const {
  if (name == built_.structure->gameObject()->name()) return built_.structure;
  if (BlockDestructionChild* piece = PieceNamed(name)) return piece;
  error = "no block named \"" + name + "\"";
  return nullptr;
}

void AuthorSession::Print(const std::vector<std::string>& lines) const {
  for (const std::string& line : lines) out_ << line << '\n';
}

// Handles both "place" and "remove". The arguments are checked before anything is created, the
// loader does the edit, and its log decides whether the edit held.
bool AuthorSession::Place(const std::vector<std::string>& args, std::string& error) {
  const std::string& op = args[0];
  int pos[3];
  // Five words are the operation, the name and x, y, z, as in "place wall 1 0 2". The tests stop
  // at the first failure, so `pos` is fully set only past this check.
  if (args.size() != 5 || !ParseInt(args[2], pos[0]) || !ParseInt(args[3], pos[1]) || !ParseInt(args[4], pos[2])) {
    error = op + " needs a piece name and three integer cell coordinates";
    return false;
  }
  if (pos[0] < 0 || pos[1] < 0 || pos[2] < 0) {
    error = op + " " + args[1] + ": cell coordinates cannot be negative";
    return false;
  }
  BlockDestructionChild* piece = PieceNamed(args[1]);
  // Only "place" may create a piece; "remove" with an unknown name ends in the error below.
  const bool created = !piece && op == "place";
  if (created) {
    if (args[1] == built_.structure->gameObject()->name()) {
      error = "\"" + args[1] + "\" is the structure's own name";
      return false;
    }
    piece = MakePiece(args[1], built_.structure->transform());
    built_.pieces.push_back(piece);
  }
  if (!piece) {
    error = "no piece named \"" + args[1] + "\"";
    return false;
  }
  Engine::ScopedLogCapture capture;
  // The loader takes its arguments through these fields, so they must all be set before the call.
  arrayLoader_->ToConnect = piece;
  arrayLoader_->PositionX = pos[0];
  arrayLoader_->PositionY = pos[1];
  arrayLoader_->PositionZ = pos[2];
  if (op == "place")
    arrayLoader_->AddToArray();
  else
    arrayLoader_->RemoveFromArray();
  if (const auto failure = FirstError(*capture)) {
    error = *failure;
    // Undoes the creation above. The new piece is still the last entry, so pop_back removes the
    // right one, and it leaves the list before it is destroyed. A piece that existed before stays.
    if (created) {
      built_.pieces.pop_back();
      Engine::Object::DestroyImmediate(piece->gameObject());
    }
    return false;
  }
  // A piece that now fills only the placed cell (new, or moved there) stands in that cell.
  if (op == "place") {
    // A new piece placed at 2, 0, 1 counts one cell and moves to (2, 0, 1). One that already fills
    // (0, 0, 0) and gains (1, 0, 0) counts two and keeps its position.
    std::size_t cells = 0;
    for (std::size_t i = 0; i < arrayLoader_->tempContainer.CellCount(); ++i)
      cells += arrayLoader_->tempContainer[i].get() == piece ? 1 : 0;
    if (cells == 1)
      piece->transform()->SetLocalPosition(
          {static_cast<float>(pos[0]), static_cast<float>(pos[1]), static_cast<float>(pos[2])});
  }
  return true;
}

// The loader stores its grid in the structure first, because the capture afterwards reads the
// structure. `saved_` changes only when both steps succeed, so a failed save keeps the earlier
// text.
bool AuthorSession::Save(std::string& error) {
  Engine::ScopedLogCapture capture;
  if (!arrayLoader_->SaveContainer()) {
    // The fallback covers a refusal for which no error was logged.
    error = FirstError(*capture).value_or("the structure cannot be saved");
    return false;
  }
  const auto text = WriteStructureFile(CaptureStructure(*built_.structure, built_.host, built_.pieces), error);
  if (!text) return false;
  saved_ = *text;
  return true;
}

// Loose pieces are a finding, not a failure: the line reads like "not connected: wall at (1, 0,
// 2), door at (3, 0, 0)", and Run fails only if the loader logged an error.
void AuthorSession::Check() {
  if (arrayLoader_->CheckArrayValid()) {
    out_ << "connected\n";
    return;
  }
  std::string line = "not connected:";
  const char* separator = " ";
  for (const auto& loose : arrayLoader_->UnconnectedPieces()) {
    line += separator + loose.piece->gameObject()->name() + " at " +
            CellText(loose.cell[0], loose.cell[1], loose.cell[2]);
    separator = ", ";
  }
  out_ << line << '\n';
}

void AuthorSession::PrintStructure() {
  const auto& grid = arrayLoader_->tempContainer;
  const BlockDestructionParent& structure = *built_.structure;
  // The working grid is saved when the stored array holds exactly the same cells.
  bool saved = structure.ArraySizes == std::array<std::int32_t, 3>{grid.SizeX(), grid.SizeY(), grid.SizeZ()} &&
               structure.SerializedArray.size() == grid.CellCount();
  // Starts only when sizes and cell counts agree, so one index is valid in both arrays, and stops
  // at the first difference.
  for (std::size_t i = 0; saved && i < grid.CellCount(); ++i)
    saved = structure.SerializedArray[i].get() == grid[i].get();
  out_ << "Structure: " << structure.gameObject()->name() << " | grid " << grid.SizeX() << " x " << grid.SizeY()
       << " x " << grid.SizeZ() << (saved ? " | saved" : " | not saved") << '\n';
  struct Seen {
    std::array<int, 3> first;
    std::size_t cells = 0;
  };
  // Remembers the order in which pieces are first met, since iterating an unordered_map has no
  // fixed order and would make the listing vary.
  std::vector<BlockDestructionChild*> order;
  std::unordered_map<BlockDestructionChild*, Seen> seen;
  for (int x = 0; x < grid.SizeX(); ++x)
    for (int y = 0; y < grid.SizeY(); ++y)
      for (int z = 0; z < grid.SizeZ(); ++z)
        if (BlockDestructionChild* piece = grid.at(x, y, z).get()) {
          // try_emplace leaves an existing entry alone, so `first` stays the earliest cell in x,
          // y, z order. A piece in (0, 0, 1) and (1, 0, 0) is listed as 2 cells, first at (0, 0,
          // 1).
          auto [it, added] = seen.try_emplace(piece, Seen{{x, y, z}});
          if (added) order.push_back(piece);
          ++it->second.cells;
        }
  if (order.empty()) out_ << "No pieces placed.\n";
  for (BlockDestructionChild* piece : order) {
    const Seen& s = seen[piece];
    out_ << "Piece: " << piece->gameObject()->name() << " | " << (s.cells > 1 ? "{Large} " : "")
         << "cells: " << s.cells << " | first at " << CellText(s.first[0], s.first[1], s.first[2]) << '\n';
  }
}

// Splits the line at white space, so a name is always one word. Blank lines and lines starting
// with # succeed without doing anything. An operation with the wrong number of words, such as
// "save now", falls through to the unknown operation error, except for place and remove, which
// report their own.
bool AuthorSession::Run(const std::string& line, std::string& error) {
  std::istringstream words(line);
  std::vector<std::string> args;
  for (std::string word; words >> word;) args.push_back(word);
  if (args.empty() || args[0][0] == '#') return true;
  const std::string& op = args[0];
  // Place and Save are dispatched before the shared capture below because each opens its own and
  // handles failure itself.
  if (op == "place" || op == "remove") return Place(args, error);
  if (args.size() == 1 && op == "save") return Save(error);
  // Every other operation fails when the loaders report an error.
  Engine::ScopedLogCapture capture;
  // Reads the capture at the moment it is called, so it belongs after the loader calls of an
  // operation.
  const auto reported = [&] {
    if (const auto failure = FirstError(*capture)) {
      error = *failure;
      return false;
    }
    return true;
  };
  if (args.size() == 1 && op == "check") {
    Check();
    return reported();
  }
  if (args.size() == 1 && op == "crop") {
    arrayLoader_->ArrayShrinker();
    arrayLoader_->PrintArrayToInspector();
    return reported();
  }
  if (args.size() == 1 && op == "clear") {
    arrayLoader_->ClearContainer();
    return reported();
  }
  if ((op == "branch" || op == "unbranch") && (args.size() == 2 || args.size() == 3)) {
    BlockDestructionBase* parent = BlockNamed(args[1], error);
    BlockDestructionBase* child = args.size() == 3 ? BlockNamed(args[2], error) : nullptr;
    // Both names are looked up before the loader is touched. If both are unknown, the error names
    // the child, whose lookup ran last.
    if (!parent || (args.size() == 3 && !child)) return false;
    hostLoader_->Parent = parent;
    // Set even when null, so a child from an earlier line cannot carry over into a line that names
    // only the parent.
    hostLoader_->Child = child;
    if (op == "branch")
      hostLoader_->AddToBranch();
    else
      hostLoader_->RemoveFromBranch();
    return reported();
  }
  if (op == "print" && args.size() == 2) {
    if (args[1] == "grid") {
      arrayLoader_->PrintArrayToInspector();
      Print(arrayLoader_->NotesList);
    } else if (args[1] == "structure") {
      PrintStructure();
    } else if (args[1] == "host") {
      hostLoader_->PrintFoundBranches();
      Print(hostLoader_->FoundBranches);
    } else {
      error = "print takes grid, structure or host";
      return false;
    }
    return reported();
  }
  error = "unknown operation \"" + line + "\" (see --help)";
  return false;
}

}  // namespace ShatterAuthor
