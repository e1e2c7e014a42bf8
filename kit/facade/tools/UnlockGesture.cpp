// Corner zones and the recording of the unlock gesture.
#include "kit/facade/tools/UnlockGesture.h"

#include <algorithm>
#include <utility>

namespace Vantorq::HyperCasual {

// Recognises a path drawn through the screen's corners. SetScreen gives the size that CornerAt
// divides into zones, Begin clears the record for a new touch, and Move records corner changes and
// compares the latest ones with the sequence.
UnlockGesture::UnlockGesture(std::vector<std::string> sequence, float cornerSize)
    : sequence_(std::move(sequence)), cornerSize_(cornerSize) {}

void UnlockGesture::SetScreen(float width, float height) {
  width_ = width;
  height_ = height;
}

void UnlockGesture::Begin() {
  recorded_.clear();
  lastCorner_.clear();
}

std::string UnlockGesture::CornerAt(const ::Engine::Vector2& position) const {
  const float zoneWidth = width_ * cornerSize_;
  const float zoneHeight = height_ * cornerSize_;
  // With a width of 1000 and a corner size of 0.2, left means x below 200 and right means x from
  // 800 up.
  const bool left = position.x < zoneWidth;
  const bool right = position.x >= width_ - zoneWidth;
  const bool bottom = position.y < zoneHeight;
  const bool top = position.y >= height_ - zoneHeight;
  if (top && left) return "TL";
  if (top && right) return "TR";
  if (bottom && left) return "BL";
  if (bottom && right) return "BR";
  return {};
}

bool UnlockGesture::Move(const ::Engine::Vector2& position) {
  std::string corner = CornerAt(position);
  // Leaving a corner and coming back to it adds nothing, so a sequence that repeats a code back to
  // back cannot be completed.
  if (corner.empty() || corner == lastCorner_) return false;
  lastCorner_ = corner;
  recorded_.push_back(std::move(corner));
  if (sequence_.empty() || recorded_.size() < sequence_.size()) return false;
  // Only the tail counts: after BR, TL, TR the sequence TL, TR matches.
  if (!std::equal(sequence_.begin(), sequence_.end(), recorded_.end() - static_cast<std::ptrdiff_t>(sequence_.size()))) return false;
  Begin();
  return true;
}

}  // namespace Vantorq::HyperCasual
