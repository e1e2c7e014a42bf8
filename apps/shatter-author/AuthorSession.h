// One authoring session: a structure with its loaders in a headless engine, driven line by
// line by a script of loader operations.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/runtime/Runtime.h"
#include "game/shatter/authoring/StructureFile.h"

namespace Orvane::Shatter {
class BlockDestructionBase;
class ManualArrayLoader;
class ManualHostLoader;
}  // namespace Orvane::Shatter

namespace ShatterAuthor {

class AuthorSession {
 public:
  // Starts from `data` (or an empty structure named `name`); listings go to `out`.
  AuthorSession(const Orvane::Shatter::StructureFileData& data, std::ostream& out);
  ~AuthorSession();

  // Runs one script line; false with `error` set when the line cannot be run.
  bool Run(const std::string& line, std::string& error);
  std::string Write() const;

 private:
  Orvane::Shatter::BlockDestructionChild* PieceNamed(const std::string& name, bool create);
  Orvane::Shatter::BlockDestructionBase* BlockNamed(const std::string& name, std::string& error);
  void Print(const std::vector<std::string>& lines) const;

  std::ostream& out_;
  std::unique_ptr<Engine::Runtime> runtime_;
  Orvane::Shatter::BuiltStructure built_;
  Orvane::Shatter::ManualArrayLoader* arrayLoader_ = nullptr;
  Orvane::Shatter::ManualHostLoader* hostLoader_ = nullptr;
};

}  // namespace ShatterAuthor
