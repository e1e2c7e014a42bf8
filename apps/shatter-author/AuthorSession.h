// One authoring session: a structure with its loaders in a headless engine, driven line by
// line by a script of loader operations. Edits reach the file form only through "save".
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/runtime/Runtime.h"
#include "game/shatter/authoring/StructureFile.h"
#include "game/shatter/core/Guid.h"

namespace Orvane::Shatter {
class BlockDestructionBase;
class ManualArrayLoader;
class ManualHostLoader;
}  // namespace Orvane::Shatter

namespace ShatterAuthor {

class AuthorSession {
 public:
  // Starts from `data`; listings go to `out`. New block identities come from `ids`, or are
  // random when it is empty.
  AuthorSession(const Orvane::Shatter::StructureFileData& data, std::ostream& out,
                std::shared_ptr<Orvane::Shatter::GuidSource> ids = nullptr);
  ~AuthorSession();
  AuthorSession(const AuthorSession&) = delete;
  AuthorSession& operator=(const AuthorSession&) = delete;

  // Runs one script line; false with `error` set when the line cannot be run or an operation
  // reported an error. A failed line leaves no new piece behind.
  bool Run(const std::string& line, std::string& error);
  // The file text of the last successful "save"; nothing when the script has not saved.
  const std::optional<std::string>& Saved() const { return saved_; }

 private:
  bool Place(const std::vector<std::string>& args, std::string& error);
  bool Save(std::string& error);
  void Check();
  void PrintStructure();
  Orvane::Shatter::BlockDestructionChild* PieceNamed(const std::string& name) const;
  Orvane::Shatter::BlockDestructionBase* BlockNamed(const std::string& name, std::string& error) const;
  void Print(const std::vector<std::string>& lines) const;

  std::ostream& out_;
  std::unique_ptr<Engine::Runtime> runtime_;
  Orvane::Shatter::BuiltStructure built_;
  Orvane::Shatter::ManualArrayLoader* arrayLoader_ = nullptr;
  Orvane::Shatter::ManualHostLoader* hostLoader_ = nullptr;
  std::optional<std::string> saved_;
};

}  // namespace ShatterAuthor
