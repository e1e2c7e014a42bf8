// Keyboard walking of the first-person test controls.
#include "game/shatter/controls/MyBasicFPC.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"

namespace Orvane::Global {

// Start caches the character controller that Update needs. Each frame, Update adds a step to
// MoveVector for every held key, hands the sum to the controller if there is one, and then clears
// it.
void MyBasicFPC::Start() {
  controller = GetComponent<Engine::CharacterController>();
  cursorLocked_ = true;
}

void MyBasicFPC::Update() {
  using Engine::Input;
  using Engine::KeyCode;
  const Engine::Vector3 right = transform()->right(), forward = transform()->forward();
  if (Input::GetKey(KeyCode::A)) MoveVector -= right * ZSpeed;
  if (Input::GetKey(KeyCode::D)) MoveVector += right * ZSpeed;
  if (Input::GetKey(KeyCode::W)) MoveVector += forward * XSpeed;
  if (Input::GetKey(KeyCode::S)) MoveVector -= forward * XSpeed;
  if (Engine::CharacterController* body = controller.get()) body->Move(MoveVector);
  // The key branches only add to the vector, so without this reset the steps would pile up from
  // frame to frame.
  MoveVector = Engine::Vec3::zero;
}

}  // namespace Orvane::Global
