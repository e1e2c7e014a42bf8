// Ready-made tweens of transforms and UI images, linked to their target (a destroyed target
// stops the tween silently). Durations in seconds; positions and rotations as named.
#pragma once

#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "engine/tween/Tween.h"

namespace Engine::UI {
class Image;
}

namespace Engine::Tween {

// World position.
Tweener Move(Transform& transform, const Vector3& end, float duration);
// Local position, and its single axes.
Tweener MoveLocal(Transform& transform, const Vector3& end, float duration);
Tweener MoveLocalX(Transform& transform, float end, float duration);
Tweener MoveLocalY(Transform& transform, float end, float duration);
Tweener MoveLocalZ(Transform& transform, float end, float duration);
// Local scale; the float form scales every axis to `end`.
Tweener Scale(Transform& transform, const Vector3& end, float duration);
Tweener Scale(Transform& transform, float end, float duration);
// World rotation, slerped.
Tweener Rotate(Transform& transform, const Quaternion& end, float duration);
Tweener RotateLocal(Transform& transform, const Quaternion& end, float duration);
// Turns the forward axis to face `point`; the end rotation is fixed when the tween starts.
Tweener LookAt(Transform& transform, const Vector3& point, float duration, const Vector3& up = Vec3::up);
// The image's fill amount (clamped to 0..1 by the image).
Tweener FillAmount(UI::Image& image, float end, float duration);
// Shakes the local scale by up to `punch` and back: `vibrato` swings per second, each swing
// back past the start reduced by `elasticity` (0..1); ends exactly on the start scale.
Tweener PunchScale(Transform& transform, const Vector3& punch, float duration, int vibrato = 10,
                   float elasticity = 1.0f);
Tweener PunchPosition(Transform& transform, const Vector3& punch, float duration, int vibrato = 10,
                      float elasticity = 1.0f);

// The punch curve: offset factor at linear progress t (0 at both ends).
float PunchShape(float t, float duration, int vibrato, float elasticity);

}  // namespace Engine::Tween
