// Writing pictures into a render texture.
#include "media/RenderTexture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Engine::Media {

// Copies or scales whole RGBA8 pictures into the texture at its present size. Write copies, while
// Take swaps buffers when the sizes match and otherwise falls back to Write. Clear, like Write,
// goes through EditPixels, so the next GL sync sees a new version.
RenderTexture::RenderTexture(int width, int height, std::string name) : Texture(width, height, std::move(name)) {}

void RenderTexture::Write(const std::uint8_t* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) return;
  const std::span<std::uint8_t> out = EditPixels();
  const int w = this->width();
  const int h = this->height();
  ++writes_;
  if (width == w && height == h) {
    std::memcpy(out.data(), rgba, out.size());
    return;
  }
  // Source column of each target column, computed once per write.
  std::vector<std::size_t> columns(static_cast<std::size_t>(w));
  // The result is a byte offset: from 2 source columns to 4 target columns it gives 0, 0, 4, 4. As
  // x stays below w, the column stays below the source width.
  for (int x = 0; x < w; ++x)
    columns[static_cast<std::size_t>(x)] =
        static_cast<std::size_t>((static_cast<std::int64_t>(x) * width) / w) * 4;
  for (int y = 0; y < h; ++y) {
    const int sy = static_cast<int>((static_cast<std::int64_t>(y) * height) / h);
    const std::uint8_t* src = rgba + static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) * 4;
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
    for (int x = 0; x < w; ++x) std::memcpy(dst + static_cast<std::size_t>(x) * 4, src + columns[static_cast<std::size_t>(x)], 4);
  }
}

void RenderTexture::Take(std::vector<std::uint8_t>& rgba, int width, int height) {
  // SwapPixels throws on unequal byte counts, so the buffer is checked before the swap.
  if (width == this->width() && height == this->height() && rgba.size() == pixels().size()) {
    SwapPixels(rgba);
    ++writes_;
    return;
  }
  Write(rgba.data(), width, height);
}

void RenderTexture::Clear(Color32 color) {
  const std::span<std::uint8_t> out = EditPixels();
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    out[i] = color.r;
    out[i + 1] = color.g;
    out[i + 2] = color.b;
    out[i + 3] = color.a;
  }
}

}  // namespace Engine::Media
