// Where input comes from: polled once per frame, at the start of the frame, by the input
// system; a source reports what happened since its last poll through the system's Feed calls.
#pragma once

namespace Engine {

class InputSystem;

class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Poll(InputSystem& input) = 0;
};

}  // namespace Engine
