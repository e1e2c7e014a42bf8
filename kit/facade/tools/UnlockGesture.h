// The tester overlay's unlock gesture: four corner zones of the screen, each CornerSize of its
// width by CornerSize of its height. While a finger moves, each entry into a corner other than
// the last one entered appends that corner's code; a new touch starts over. When the latest
// codes equal the unlock sequence, the recording starts over and Move reports the unlock.
#pragma once

#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace Vantorq::HyperCasual {

class UnlockGesture {
 public:
  explicit UnlockGesture(std::vector<std::string> sequence, float cornerSize = 0.2f);

  // Recomputes the zones for a screen of this size in pixels.
  void SetScreen(float width, float height);
  // A touch began: the recorded codes are forgotten.
  void Begin();
  // The finger moved to `position` (pixels from the bottom-left); true when this completes the
  // sequence. An empty sequence never completes.
  bool Move(const ::Engine::Vector2& position);

  // "TL", "TR", "BL", "BR", or empty for a point outside every corner.
  std::string CornerAt(const ::Engine::Vector2& position) const;
  const std::vector<std::string>& recorded() const { return recorded_; }

 private:
  std::vector<std::string> sequence_;
  float cornerSize_;
  float width_ = 0.0f;
  float height_ = 0.0f;
  std::vector<std::string> recorded_;
  std::string lastCorner_;
};

}  // namespace Vantorq::HyperCasual
