// UiArtFiles: the interface pictures as PNG files, one per sprite ("<sprite>.png"), written by
// the build and read back by the game, which draws any picture whose file is missing or wrong.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/rendering/Texture.h"

namespace Engine::Render {

class RenderHost;

// The folder below the data folder that holds the files.
inline constexpr const char* kUiArtFolder = "ui-art";

// Writes every picture, `size` pixels square, into `folder` (made when missing). False when
// a file cannot be written.
bool WriteUiArtFiles(const std::filesystem::path& folder, int size = 128);
// Every picture: read from `folder` when its file is there and has the drawn picture's size,
// drawn in memory otherwise.
std::map<std::string, std::shared_ptr<const Texture2D>> LoadUiArt(const std::filesystem::path& folder, int size = 128);
// Makes every picture known to the renderer, taken from `folder` where it can be.
void RegisterUiArt(RenderHost& host, const std::filesystem::path& folder, int size = 128);

}  // namespace Engine::Render
