// Render textures: a picture of fixed size that a producer (the video player) writes into
// every frame. CPU pixels always; the GL copy follows on the main thread in a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/Texture.h"

namespace Engine::Media {

// Owned by the game (shared with the writers); written and read on the main thread.
class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, std::string name = {});

  // Writes a top-row-first RGBA8 picture of any size, scaled to this texture's size by
  // nearest sampling when the sizes differ. Counts as one change.
  void Write(const std::uint8_t* rgba, int width, int height);
  // As Write, but a picture of this texture's size is taken over without copying: `rgba` then
  // holds the previous pixels, for the writer to reuse.
  void Take(std::vector<std::uint8_t>& rgba, int width, int height);
  // Fills every pixel with one colour.
  void Clear(Color32 color);
  // Pictures written since creation.
  std::uint64_t writes() const { return writes_; }

 private:
  std::uint64_t writes_ = 0;
};

}  // namespace Engine::Media
