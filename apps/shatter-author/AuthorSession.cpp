// Script operations of the authoring tool mapped onto the structure's and host's loaders.
#include "AuthorSession.h"

#include <charconv>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/shatter/authoring/ManualArrayLoader.h"
#include "game/shatter/authoring/ManualHostLoader.h"
#include "game/shatter/blocks/BlockDestructionParent.h"
#include "game/shatter/host/BlockDestructionHost.h"

namespace ShatterAuthor {
namespace {

using namespace Orvane::Shatter;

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

}  // namespace

AuthorSession::AuthorSession(const StructureFileData& data, std::ostream& out)
    : out_(out), runtime_(std::make_unique<Engine::Runtime>(HeadlessOptions())) {
  built_ = BuildStructure(data, Engine::Vec3::zero);
  if (!built_.host) {
    built_.host = Engine::GameObject::Create(data.name + " Host")->AddComponent<BlockDestructionHost>();
    built_.host->Disintegrate = data.disintegrate;
  }
  built_.structure->AttachLoader();
  arrayLoader_ = built_.structure->GetComponent<ManualArrayLoader>();
  built_.host->AttachLoader();
  hostLoader_ = built_.host->GetComponent<ManualHostLoader>();
}

AuthorSession::~AuthorSession() = default;

BlockDestructionChild* AuthorSession::PieceNamed(const std::string& name, bool create) {
  for (BlockDestructionChild* piece : built_.pieces)
    if (piece->gameObject()->name() == name) return piece;
  if (!create) return nullptr;
  BlockDestructionChild* piece = MakePiece(name, built_.structure->transform());
  built_.pieces.push_back(piece);
  return piece;
}

BlockDestructionBase* AuthorSession::BlockNamed(const std::string& name, std::string& error) {
  if (name == built_.structure->gameObject()->name()) return built_.structure;
  if (BlockDestructionChild* piece = PieceNamed(name, false)) return piece;
  error = "no block named \"" + name + "\"";
  return nullptr;
}

void AuthorSession::Print(const std::vector<std::string>& lines) const {
  for (const std::string& line : lines) out_ << line << '\n';
}

bool AuthorSession::Run(const std::string& line, std::string& error) {
  std::istringstream words(line);
  std::vector<std::string> args;
  for (std::string word; words >> word;) args.push_back(word);
  if (args.empty() || args[0][0] == '#') return true;
  const std::string& op = args[0];
  if (op == "place" || op == "remove") {
    int pos[3];
    if (args.size() != 5 || !ParseInt(args[2], pos[0]) || !ParseInt(args[3], pos[1]) || !ParseInt(args[4], pos[2])) {
      error = op + " needs a piece name and three integer cell coordinates";
      return false;
    }
    BlockDestructionChild* piece = PieceNamed(args[1], op == "place");
    if (!piece) {
      error = "no piece named \"" + args[1] + "\"";
      return false;
    }
    if (op == "place" && piece->transform()->localPosition() == Engine::Vec3::zero && pos[0] >= 0 && pos[1] >= 0 &&
        pos[2] >= 0)
      piece->transform()->SetLocalPosition({static_cast<float>(pos[0]), static_cast<float>(pos[1]),
                                            static_cast<float>(pos[2])});
    arrayLoader_->ToConnect = piece;
    arrayLoader_->PositionX = pos[0];
    arrayLoader_->PositionY = pos[1];
    arrayLoader_->PositionZ = pos[2];
    if (op == "place")
      arrayLoader_->AddToArray();
    else
      arrayLoader_->RemoveFromArray();
    return true;
  }
  if (args.size() == 1 && op == "check") {
    out_ << (arrayLoader_->CheckArrayValid() ? "connected" : "not connected") << '\n';
    return true;
  }
  if (args.size() == 1 && op == "crop") {
    arrayLoader_->ArrayShrinker();
    arrayLoader_->PrintArrayToInspector();
    return true;
  }
  if (args.size() == 1 && op == "clear") {
    arrayLoader_->ClearContainer();
    return true;
  }
  if (args.size() == 1 && op == "save") {
    arrayLoader_->SaveContainer();
    return true;
  }
  if ((op == "branch" || op == "unbranch") && (args.size() == 2 || args.size() == 3)) {
    BlockDestructionBase* parent = BlockNamed(args[1], error);
    BlockDestructionBase* child = args.size() == 3 ? BlockNamed(args[2], error) : nullptr;
    if (!parent || (args.size() == 3 && !child)) return false;
    hostLoader_->Parent = parent;
    hostLoader_->Child = child;
    if (op == "branch")
      hostLoader_->AddToBranch();
    else
      hostLoader_->RemoveFromBranch();
    return true;
  }
  if (op == "print" && args.size() == 2) {
    if (args[1] == "grid") {
      arrayLoader_->PrintArrayToInspector();
      Print(arrayLoader_->NotesList);
    } else if (args[1] == "structure") {
      built_.structure->RestoreArray();
      Print(built_.structure->ArrayListing());
    } else if (args[1] == "host") {
      hostLoader_->PrintFoundBranches();
      Print(hostLoader_->FoundBranches);
    } else {
      error = "print takes grid, structure or host";
      return false;
    }
    return true;
  }
  error = "unknown operation \"" + line + "\"";
  return false;
}

std::string AuthorSession::Write() const {
  return WriteStructureFile(CaptureStructure(*built_.structure, built_.host, built_.pieces));
}

}  // namespace ShatterAuthor
