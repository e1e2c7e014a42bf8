// In-memory textures and sprites.
#include "engine/rendering/Texture.h"

#include <algorithm>
#include <stdexcept>

namespace Engine {

// Holds a texture's pixels as one row-by-row array whose length is fixed by the raised width and
// height, which are set before the array is sized.
Texture2D::Texture2D(int width, int height, std::string name)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      name_(std::move(name)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color32{0, 0, 0, 0}) {}

void Texture2D::SetPixels32(std::vector<Color32> pixels) {
  // Checked before the move, so a refused call leaves the old pixels in place.
  if (pixels.size() != pixels_.size()) throw std::invalid_argument("SetPixels32: the pixel count must be width x height");
  pixels_ = std::move(pixels);
}

Color32 Texture2D::GetPixel(int x, int y) const {
  // Coordinates outside the texture read the nearest edge pixel. At width 4, pixel (1, 2) is index
  // 2 * 4 + 1 = 9.
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

Sprite Sprite::Create(std::shared_ptr<const Texture2D> texture, const Rect& rect, const Vector2& pivot) {
  return Sprite{std::move(texture), rect, pivot};
}

}  // namespace Engine
