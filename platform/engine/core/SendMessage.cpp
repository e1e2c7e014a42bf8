// Delivery of messages by object name and method name.
#include "engine/core/SendMessage.h"

#include <fmt/format.h>

#include "engine/async/MainThreadQueue.h"
#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"

namespace Engine {

int SendMessage(GameObject& target, std::string_view method, const std::string& argument) {
  int received = 0;
  // A receiver may add or destroy components: walk a snapshot and skip the dead.
  for (MessageReceiver* receiver : target.GetComponents<MessageReceiver>()) {
    const auto* component = dynamic_cast<const Component*>(receiver);
    if (component == nullptr || !component->IsAlive()) continue;
    if (receiver->ReceiveMessage(method, argument)) ++received;
  }
  if (received == 0) Debug::LogWarning(fmt::format("SendMessage {} has no receiver on '{}'!", method, target.name()));
  return received;
}

void SendMessage(std::string_view objectName, std::string_view method, std::string argument) {
  MainThreadQueue::Dispatch([name = std::string(objectName), method = std::string(method), argument = std::move(argument)] {
    GameObject* target = GameObject::Find(name);
    if (target == nullptr) {
      Debug::LogWarning(fmt::format("SendMessage {}: no active object named '{}'", method, name));
      return;
    }
    SendMessage(*target, method, argument);
  });
}

}  // namespace Engine
