// Transform and image tweens built on the value tween, plus look-at and punch tweens.
#include "engine/tween/TweenShortcuts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/ui/Image.h"

namespace Engine::Tween {
namespace {

// Builds tweens that read and write a property of a target, and hands each to detail::Start
// together with the object it is linked to. Plain properties go through Linked, which wraps a
// getter and a setter in a ValueCore. Look-at and punch tweens have their own cores: OnStart reads
// the start value, Apply sets the values in between and ApplyEnd the exact end. The setters hold
// raw pointers and LookAtCore a reference, so the link to the target is what keeps a tween from
// writing to a destroyed object.
template <class T, class Get, class Set>
Tweener Linked(const Object& target, Get get, Set set, const T& end, float duration) {
  auto core = std::make_shared<detail::ValueCore<T, Get, Set>>(std::move(get), std::move(set), end);
  return Tweener(detail::Start(std::move(core), duration, &target));
}

// Turns a transform from the rotation it has when the delay is over to one that faces a point.
// Both ends are fixed at that moment, so moving the transform during the tween does not correct
// the aim.
class LookAtCore final : public detail::Core {
 public:
  LookAtCore(Transform& transform, const Vector3& point, const Vector3& up) : transform_(transform), point_(point), up_(up) {}

 protected:
  void OnStart() override {
    start_ = transform_.rotation();
    const Vector3 towards = point_ - transform_.position();
    // The dot product is the squared distance. When the transform sits exactly on the point there
    // is no direction to face, and the rotation stays as it was.
    end_ = glm::dot(towards, towards) > 0.0f ? LookRotation(towards, up_) : start_;
  }
  void Apply(float eased) override { transform_.SetRotation(detail::Lerp(start_, end_, eased)); }
  // Sets the stored end directly, so that no interpolation rounding remains.
  void ApplyEnd() override { transform_.SetRotation(end_); }

 private:
  Transform& transform_;
  Vector3 point_;
  Vector3 up_;
  Quaternion start_ = IdentityRotation();
  Quaternion end_ = IdentityRotation();
};

// Shakes a vector property around the value it had at the start.
template <class Get, class Set>
class PunchCore final : public detail::Core {
 public:
  PunchCore(Get get, Set set, const Vector3& punch, int vibrato, float elasticity)
      : get_(std::move(get)), set_(std::move(set)), punch_(punch), vibrato_(vibrato), elasticity_(elasticity) {}

 protected:
  void OnStart() override { start_ = get_(); }
  // The offset is added to the stored start, not to the current value, so offsets do not pile up
  // from frame to frame.
  void Apply(float eased) override { set_(start_ + punch_ * PunchShape(eased, duration, vibrato_, elasticity_)); }
  // A punch ends where it began, unlike a tween towards an end value.
  void ApplyEnd() override { set_(start_); }

 private:
  Get get_;
  Set set_;
  Vector3 punch_;
  int vibrato_;
  float elasticity_;
  Vector3 start_{0.0f};
};

template <class Get, class Set>
Tweener Punch(Transform& transform, Get get, Set set, const Vector3& punch, float duration, int vibrato,
              float elasticity) {
  // An elasticity above 1 would make the back swings larger than the forward ones, and a negative
  // one would turn them forward.
  auto core = std::make_shared<PunchCore<Get, Set>>(std::move(get), std::move(set), punch, vibrato,
                                                    std::clamp(elasticity, 0.0f, 1.0f));
  return Tweener(detail::Start(std::move(core), duration, &transform));
}

}  // namespace

// A sine wave that fades out linearly. With duration 0.5, vibrato 10 and elasticity 0.5 there are
// 5 half-swings: at t = 0.1 the sine is 1 and the result 0.9; at t = 0.3 the sine is -1, halved to
// -0.5, and the result is -0.35.
float PunchShape(float t, float duration, int vibrato, float elasticity) {
  // Written as a negated test so that a t that is not a number also gives 0.
  if (!(t > 0.0f) || t >= 1.0f) return 0.0f;
  // Half-swings over the whole tween; at least one, so a short punch still goes out and back.
  const float halfSwings = std::max(1.0f, static_cast<float>(std::max(vibrato, 0)) * duration);
  float swing = std::sin(std::numbers::pi_v<float> * halfSwings * t);
  if (swing < 0.0f) swing *= elasticity;
  return swing * (1.0f - t);
}

Tweener Move(Transform& transform, const Vector3& end, float duration) {
  // The lambdas outlive this call, so they capture a pointer by value.
  Transform* t = &transform;
  return Linked(
      transform, [t] { return t->position(); }, [t](const Vector3& v) { t->SetPosition(v); }, end, duration);
}

Tweener MoveLocal(Transform& transform, const Vector3& end, float duration) {
  Transform* t = &transform;
  return Linked(
      transform, [t] { return t->localPosition(); }, [t](const Vector3& v) { t->SetLocalPosition(v); }, end,
      duration);
}

namespace {
// The axis indexes the vector directly and must be 0, 1 or 2.
Tweener MoveLocalAxis(Transform& transform, int axis, float end, float duration) {
  Transform* t = &transform;
  return Linked(
      transform, [t, axis] { return t->localPosition()[axis]; },
      [t, axis](float v) {
        // Reads the whole position afresh on each step and replaces one component, so tweens on
        // different axes of one transform can run together.
        Vector3 p = t->localPosition();
        p[axis] = v;
        t->SetLocalPosition(p);
      },
      end, duration);
}
}  // namespace

Tweener MoveLocalX(Transform& transform, float end, float duration) { return MoveLocalAxis(transform, 0, end, duration); }
Tweener MoveLocalY(Transform& transform, float end, float duration) { return MoveLocalAxis(transform, 1, end, duration); }
Tweener MoveLocalZ(Transform& transform, float end, float duration) { return MoveLocalAxis(transform, 2, end, duration); }

Tweener Scale(Transform& transform, const Vector3& end, float duration) {
  Transform* t = &transform;
  return Linked(
      transform, [t] { return t->localScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, end, duration);
}

Tweener Scale(Transform& transform, float end, float duration) { return Scale(transform, Vector3(end), duration); }

Tweener Rotate(Transform& transform, const Quaternion& end, float duration) {
  Transform* t = &transform;
  return Linked(
      transform, [t] { return t->rotation(); }, [t](const Quaternion& q) { t->SetRotation(q); }, end, duration);
}

Tweener RotateLocal(Transform& transform, const Quaternion& end, float duration) {
  Transform* t = &transform;
  return Linked(
      transform, [t] { return t->localRotation(); }, [t](const Quaternion& q) { t->SetLocalRotation(q); }, end,
      duration);
}

Tweener LookAt(Transform& transform, const Vector3& point, float duration, const Vector3& up) {
  // The point is copied into the core, so a caller that changes its own vector later does not
  // redirect the turn.
  return Tweener(detail::Start(std::make_shared<LookAtCore>(transform, point, up), duration, &transform));
}

Tweener FillAmount(UI::Image& image, float end, float duration) {
  UI::Image* i = &image;
  // The link is to the image itself, not to its transform.
  return Linked(
      image, [i] { return i->fillAmount(); }, [i](float v) { i->SetFillAmount(v); }, end, duration);
}

// The punch is added to the scale, not multiplied with it: a start of 1, a punch of 0.2 and a
// curve value of 0.9 give 1.18.
Tweener PunchScale(Transform& transform, const Vector3& punch, float duration, int vibrato, float elasticity) {
  Transform* t = &transform;
  return Punch(
      transform, [t] { return t->localScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, punch, duration,
      vibrato, elasticity);
}

Tweener PunchPosition(Transform& transform, const Vector3& punch, float duration, int vibrato, float elasticity) {
  Transform* t = &transform;
  // Each step writes all three axes from the stored start, so another tween moving the same local
  // position would be overwritten.
  return Punch(
      transform, [t] { return t->localPosition(); }, [t](const Vector3& v) { t->SetLocalPosition(v); }, punch,
      duration, vibrato, elasticity);
}

}  // namespace Engine::Tween
