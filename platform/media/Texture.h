// Textures decoded from PNG, JPEG or GIF files into RGBA8 pixels, with a GL copy made lazily
// on the main thread when a window's context exists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/rendering/Texture.h"
#include "media/GpuTexture.h"
#include "media/MediaResult.h"

namespace Engine::Media {

enum class ImageFormat { Png, Jpeg, Gif };

// A picture in memory: width x height RGBA8 pixels, top row first. Owned by whoever loaded it
// (usually through a shared_ptr); its GL copy is made and used on the main thread only.
class Texture {
 public:
  // Sizes below 1 are raised to 1; the pixels start transparent black.
  Texture(int width, int height, std::string name = {});

  // Decodes the bytes of a PNG, JPEG or GIF (its first frame). Truncated or corrupt data,
  // other formats and pictures wider or higher than kMaxDimension give an error text.
  static LoadResult<Texture> Decode(std::span<const std::uint8_t> bytes, std::string name = {});
  // Reads and decodes a file; the texture is named after the file's stem.
  static LoadResult<Texture> Load(const std::filesystem::path& file);
  static constexpr int kMaxDimension = 16384;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // RGBA8, top row first, 4 * width * height bytes.
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  // Replaces the pixels and the size; throws std::invalid_argument when the byte count is not
  // 4 * width * height or a side is below 1.
  void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);
  // Writable pixels; every call counts as a change for the next GL upload.
  std::span<std::uint8_t> EditPixels();
  // The pixel at column x of row y (top row 0), clamped to the picture.
  Color32 GetPixel(int x, int y) const;
  // Bumped by every change of the pixels.
  std::uint64_t version() const { return version_; }

  // The engine's in-memory texture (bottom row first), for the renderer's texture names.
  Texture2D ToTexture2D() const;

  // Uploads changed pixels and returns the GL texture name; 0 headless or off the main thread.
  unsigned GlTexture();
  const GpuTexture& gpu() const { return gpu_; }

 protected:
  // Exchanges the pixel storage with `rgba` (same byte count); counts as a change.
  void SwapPixels(std::vector<std::uint8_t>& rgba);

 private:
  int width_;
  int height_;
  std::string name_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t version_ = 1;
  GpuTexture gpu_;
};

// The format the bytes start with, if any of the three.
std::optional<ImageFormat> SniffImageFormat(std::span<const std::uint8_t> bytes);

// Reads a whole file; an error text when it cannot be read or is larger than `limit` bytes.
LoadResult<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& file, std::uintmax_t limit);

}  // namespace Engine::Media
