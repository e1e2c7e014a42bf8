// CharacterController: a capsule moved by Move, sliding along what it touches instead of
// being pushed by the simulation.
#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

enum class CollisionFlags { None = 0, Sides = 1, Above = 2, Below = 4 };

// An upright capsule collider (static in the world) that moves only through Move. Owned by its
// game object. Do not move it from inside contact callbacks of the same step expecting other
// bodies to react before the next step.
class CharacterController final : public Collider {
 public:
  // Sweeps the capsule by `motion`, sliding along hit surfaces (a few sweep-and-project
  // passes), and moves the transform. Triggers are passed through. Returns what was touched.
  CollisionFlags Move(const Vector3& motion);
  // Touched ground (a surface facing up) during the last Move.
  bool isGrounded() const { return grounded_; }
  CollisionFlags collisionFlags() const { return flags_; }
  Vector3 velocity() const { return velocity_; }

  float radius() const { return radius_; }
  void SetRadius(float r);
  float height() const { return height_; }
  void SetHeight(float h);
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& c);
  // Ledges up to this height are climbed when walking into them.
  float stepOffset() const { return stepOffset_; }
  void SetStepOffset(float h) { stepOffset_ = h < 0.0f ? 0.0f : h; }
  // Surfaces steeper than this (degrees) count as walls.
  float slopeLimit() const { return slopeLimit_; }
  void SetSlopeLimit(float degrees) { slopeLimit_ = degrees; }
  // Gap kept between the capsule and what it touches.
  float skinWidth() const { return skinWidth_; }
  void SetSkinWidth(float w) { skinWidth_ = w < 0.0f ? 0.0f : w; }

  detail::LocalShape localShape() const override;

 private:
  Vector3 center_{0.0f};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  float stepOffset_ = 0.3f;
  float slopeLimit_ = 45.0f;
  float skinWidth_ = 0.01f;
  bool grounded_ = false;
  CollisionFlags flags_ = CollisionFlags::None;
  Vector3 velocity_{0.0f};
};

}  // namespace Engine
