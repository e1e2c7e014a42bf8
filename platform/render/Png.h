// PNG files of textures (rows are flipped: PNG files start with the top row).
#pragma once

#include <optional>
#include <string>

#include "engine/rendering/Texture.h"

namespace Engine::Render {

// False when the file cannot be written.
bool WritePng(const std::string& file, const Texture2D& image);
// The image, bottom row first; nothing when the file is missing or not an image.
std::optional<Texture2D> ReadPng(const std::string& file);

}  // namespace Engine::Render
