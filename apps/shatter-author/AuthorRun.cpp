// Reading the structure and the script, running it line by line, replacing the output file.
#include "AuthorRun.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "AuthorSession.h"
#include "ReplaceFile.h"
#include "engine/log/Debug.h"

namespace ShatterAuthor {
namespace {

// Loader messages shown with their level. Errors are left out: the failing line reports them.
class StreamSink final : public Engine::LogSink {
 public:
  // Keeps a reference, so the stream must outlive the sink.
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void Write(const Engine::LogEntry& entry) override {
    if (entry.type == Engine::LogType::Log)
      out_ << entry.message << '\n';
    else if (entry.type == Engine::LogType::Warning)
      out_ << "warning: " << entry.message << '\n';
  }

 private:
  std::ostream& out_;
};

// Keeps the sink attached for the scope.
class AttachedSink {
 public:
  // Holds the same pointer for adding and removing, so every early return of the run detaches the
  // sink too.
  explicit AttachedSink(std::shared_ptr<Engine::LogSink> sink) : sink_(std::move(sink)) {
    Engine::Debug::AddSink(sink_);
  }
  ~AttachedSink() { Engine::Debug::RemoveSink(sink_); }
  AttachedSink(const AttachedSink&) = delete;
  AttachedSink& operator=(const AttachedSink&) = delete;

 private:
  std::shared_ptr<Engine::LogSink> sink_;
};

// Reads in binary, which leaves line endings as they are; the script loop strips the carriage
// returns.
bool ReadText(const std::filesystem::path& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::stringstream buffer;
  buffer << file.rdbuf();
  text = buffer.str();
  return !file.bad();
}

}  // namespace

// Returns the exit status: 1 for the first failure, 0 otherwise, even when the script saved
// nothing.
int RunAuthor(const AuthorOptions& options, std::ostream& out, std::ostream& err) {
  Orvane::Shatter::StructureFileData data;
  const std::string stem = options.structure.stem().string();
  // "levels/tower.json" gives "tower". This name lasts only for a new structure, as a parsed file
  // replaces `data` whole.
  data.name = stem.empty() ? "Structure" : stem;
  std::error_code ec;
  // A missing file leaves `ec` clear and the run starts empty; `ec` is set when the path could not
  // be examined, which must not pass for a new structure.
  if (std::filesystem::exists(options.structure, ec)) {
    std::string text, error;
    if (!ReadText(options.structure, text)) {
      err << options.structure.string() << ": cannot be read\n";
      return 1;
    }
    auto parsed = Orvane::Shatter::ParseStructureFile(text, error);
    if (!parsed) {
      err << options.structure.string() << ": " << error << '\n';
      return 1;
    }
    data = std::move(*parsed);
  } else if (ec) {
    err << options.structure.string() << ": " << ec.message() << '\n';
    return 1;
  }
  std::string script;
  if (!ReadText(options.script, script)) {
    err << options.script.string() << ": cannot be read\n";
    return 1;
  }
  const AttachedSink sink(std::make_shared<StreamSink>(out));
  // Declared outside the block so that the text outlives the session, which is gone before the
  // file is replaced.
  std::optional<std::string> saved;
  {
    std::shared_ptr<Orvane::Shatter::GuidSource> ids;
    if (options.seed) ids = std::make_shared<Orvane::Shatter::GuidSource>(*options.seed);
    AuthorSession session(data, out, std::move(ids));
    std::istringstream lines(script);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      // Counts blank lines too, so the number in an error matches the line in an editor.
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string error;
      if (!session.Run(line, error)) {
        err << options.script.string() << ":" << number << ": " << error << '\n';
        // Leaves before the file is replaced, so even an earlier successful save in the same
        // script writes nothing.
        return 1;
      }
    }
    saved = session.Saved();
  }
  if (!saved) {
    out << "nothing saved: the script has no successful save, no file written\n";
    return 0;
  }
  std::string error;
  // Without --out the structure file itself is replaced.
  if (!ReplaceFile(options.out.value_or(options.structure), *saved, error)) {
    err << error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace ShatterAuthor
