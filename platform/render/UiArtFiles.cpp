// Writing and reading the interface pictures' PNG files.
#include "render/UiArtFiles.h"

#include <system_error>

#include "engine/log/Debug.h"
#include "render/Png.h"
#include "render/Render.h"
#include "render/UiArt.h"

namespace Engine::Render {
namespace {

// Stores the drawn sprites as PNG files and brings them back. DrawUiArt supplies the names and
// expected sizes in both directions, and FileOf the paths, so the two sides agree as long as they
// use the same size. Loading starts from the drawn set and swaps in the files that fit, so the map
// is complete whatever the folder holds.
std::filesystem::path FileOf(const std::filesystem::path& folder, const std::string& sprite) {
  return folder / (sprite + ".png");
}

}  // namespace

bool WriteUiArtFiles(const std::filesystem::path& folder, int size) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  bool written = true;
  // WritePng stands before the && so that one failure does not stop the remaining files from being
  // written.
  for (const auto& [name, texture] : DrawUiArt(size)) written = WritePng(FileOf(folder, name).string(), *texture) && written;
  return written;
}

std::map<std::string, std::shared_ptr<const Texture2D>> LoadUiArt(const std::filesystem::path& folder, int size) {
  std::map<std::string, std::shared_ptr<const Texture2D>> art = DrawUiArt(size);
  if (folder.empty()) return art;
  for (auto& [name, texture] : art) {
    const std::filesystem::path file = FileOf(folder, name);
    std::error_code error;
    // A missing file is skipped without a warning; the error code overload keeps a file system
    // error from throwing.
    if (!std::filesystem::is_regular_file(file, error)) continue;
    std::optional<Texture2D> read = ReadPng(file.string());
    // The drawn texture sets the size to match: at size 128 a bar's file must be 512 by 32.
    if (!read || read->width() != texture->width() || read->height() != texture->height()) {
      Debug::LogWarning("UI picture " + file.filename().string() + " is not a PNG of " + std::to_string(texture->width()) +
                        "x" + std::to_string(texture->height()) + " pixels; drawing it instead");
      continue;
    }
    // The map holds textures that are const, so the pixels go into a new one that carries the
    // sprite's name.
    auto loaded = std::make_shared<Texture2D>(read->width(), read->height(), name);
    loaded->SetPixels32(read->GetPixels32());
    texture = std::move(loaded);
  }
  return art;
}

void RegisterUiArt(RenderHost& host, const std::filesystem::path& folder, int size) {
  for (auto& [name, texture] : LoadUiArt(folder, size)) host.RegisterTexture(name, texture);
}

}  // namespace Engine::Render
