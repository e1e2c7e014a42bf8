// shatter-author: applies a script of loader operations to a structure file and writes the
// result back.
//
//   shatter-author STRUCTURE.json SCRIPT [--out OUTPUT.json]
//
// Script lines: place NAME X Y Z | remove NAME X Y Z | check | crop | clear | save |
// branch PARENT [CHILD] | unbranch PARENT [CHILD] | print grid|structure|host; "#" starts a
// comment. A missing structure file starts an empty structure named after the file.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "AuthorSession.h"
#include "engine/log/Debug.h"

namespace {

// Engine messages of the loaders, shown with their level.
class StdoutSink final : public Engine::LogSink {
 public:
  void Write(const Engine::LogEntry& entry) override {
    const char* level = entry.type == Engine::LogType::Log ? "" : entry.type == Engine::LogType::Warning ? "warning: " : "error: ";
    std::cout << level << entry.message << '\n';
  }
};

bool ReadText(const std::filesystem::path& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::stringstream buffer;
  buffer << file.rdbuf();
  text = buffer.str();
  return static_cast<bool>(file) || file.eof();
}

int Usage() {
  std::cerr << "usage: shatter-author STRUCTURE.json SCRIPT [--out OUTPUT.json]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return Usage();
  const std::filesystem::path structurePath = argv[1], scriptPath = argv[2];
  std::filesystem::path outPath = structurePath;
  if (argc == 5) {
    if (std::string(argv[3]) != "--out") return Usage();
    outPath = argv[4];
  }
  Orvane::Shatter::StructureFileData data;
  data.name = structurePath.stem().string().empty() ? "Structure" : structurePath.stem().string();
  std::error_code ec;
  if (std::filesystem::exists(structurePath, ec)) {
    std::string text, error;
    if (!ReadText(structurePath, text)) {
      std::cerr << structurePath.string() << ": cannot be read\n";
      return 1;
    }
    auto parsed = Orvane::Shatter::ParseStructureFile(text, error);
    if (!parsed) {
      std::cerr << structurePath.string() << ": " << error << '\n';
      return 1;
    }
    data = std::move(*parsed);
  }
  std::string script;
  if (!ReadText(scriptPath, script)) {
    std::cerr << scriptPath.string() << ": cannot be read\n";
    return 1;
  }
  Engine::Debug::SetConsoleEnabled(false);
  const auto sink = std::make_shared<StdoutSink>();
  Engine::Debug::AddSink(sink);
  int status = 0;
  {
    ShatterAuthor::AuthorSession session(data, std::cout);
    std::istringstream lines(script);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string error;
      if (!session.Run(line, error)) {
        std::cerr << scriptPath.string() << ":" << number << ": " << error << '\n';
        status = 1;
        break;
      }
    }
    if (status == 0) {
      std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
      out << session.Write();
      if (!out) {
        std::cerr << outPath.string() << ": cannot be written\n";
        status = 1;
      }
    }
  }
  Engine::Debug::RemoveSink(sink);
  return status;
}
