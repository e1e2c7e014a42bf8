// PNG writing and reading through stb.
#include "render/Png.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine::Render {

// Converts between textures, whose first row is the bottom one, and image files, whose first row
// is the top one. Both directions copy through a temporary buffer in reversed row order and use
// four 8-bit channels per pixel, leaving the encoding and decoding to stb.
bool WritePng(const std::string& file, const Texture2D& image) {
  const int w = image.width();
  const int h = image.height();
  const auto& pixels = image.GetPixels32();
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    // For h = 4, output row 0 is read from texture row 3.
    const std::size_t src = static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w);
    std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      const Color32& c = pixels[src + static_cast<std::size_t>(x)];
      out[x * 4 + 0] = c.r;
      out[x * 4 + 1] = c.g;
      out[x * 4 + 2] = c.b;
      out[x * 4 + 3] = c.a;
    }
  }
  // The last argument is the length of a row in bytes; the rows are packed without padding.
  return stbi_write_png(file.c_str(), w, h, 4, rows.data(), w * 4) != 0;
}

std::optional<Texture2D> ReadPng(const std::string& file) {
  int w = 0;
  int h = 0;
  int channels = 0;
  // The 4 makes stb deliver RGBA whatever the file holds, which the row arithmetic below counts
  // on. The deleter releases stb's buffer on each way out.
  const std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(file.c_str(), &w, &h, &channels, 4), stbi_image_free);
  if (!data) return std::nullopt;
  Texture2D image(w, h);
  std::vector<Color32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const stbi_uc* row = data.get() + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) * 4;
    for (int x = 0; x < w; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = {
          row[x * 4 + 0], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
  }
  image.SetPixels32(std::move(pixels));
  return image;
}

}  // namespace Engine::Render
