// Messages by method name: code outside the scene (the Java side, tools) reaches a component
// through its object's name and a method name with one text argument.
//
//   class PopupController : public Engine::Component, public Engine::MessageReceiver {
//     bool ReceiveMessage(std::string_view method, const std::string& argument) override {
//       if (method != "Closed") return false;
//       Closed(argument);
//       return true;
//     }
//   };
//   Engine::SendMessage("popup_proxy", "Closed", "");   // from any thread
#pragma once

#include <string>
#include <string_view>

namespace Engine {

class GameObject;

// A component that accepts messages by method name.
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  // Runs `method` with `argument`; false when the component has no method of that name.
  virtual bool ReceiveMessage(std::string_view method, const std::string& argument) = 0;
};

// Calls `method` on every live receiver component of `target` that has it, in component order.
// Returns how many took it; none logs a warning. Main thread only.
int SendMessage(GameObject& target, std::string_view method, const std::string& argument);

// Delivers the message to the first active object named `objectName`, on the main thread: at
// once when called there, otherwise in the next frame. A missing object logs a warning.
void SendMessage(std::string_view objectName, std::string_view method, std::string argument);

}  // namespace Engine
