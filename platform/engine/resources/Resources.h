// Packaged text resources: files under <dataPath>/Resources loaded by their path without extension.
//
//   auto config = Engine::Resources::Load("Core/config");   // Resources/Core/config.json, say
//   if (config) Parse(config->text());
//
// A path is relative, uses '/' between folders and may not leave the Resources folder ("..",
// absolute paths and symlinks pointing outside are refused with a warning). When files with
// several of the known extensions exist, the first in kExtensions wins. Loading is synchronous.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Engine {

// The contents of one resource file.
class TextAsset {
 public:
  TextAsset(std::string name, std::string contents);

  // File name without folders or extension.
  const std::string& name() const { return name_; }
  // The contents as UTF-8, without a leading byte order mark.
  const std::string& text() const { return text_; }
  // The contents exactly as stored.
  std::span<const std::uint8_t> bytes() const;

 private:
  std::string name_;
  std::string raw_;
  std::string text_;
};

class Resources {
 public:
  static constexpr std::array<std::string_view, 9> kExtensions = {".txt",   ".json", ".xml", ".bytes", ".plist",
                                                                   ".csv",   ".html", ".htm", ".yaml"};

  // Loads from <Application::dataPath()>/Resources; needs a running Runtime. Null when there
  // is no such resource or the path is refused.
  static std::shared_ptr<const TextAsset> Load(std::string_view path);
  // Loads from the folder `root` instead.
  static std::shared_ptr<const TextAsset> LoadFrom(const std::filesystem::path& root, std::string_view path);
};

}  // namespace Engine
