// The scene side of the privacy popup: a component on a named proxy object that the native
// popup calls by object and method name when it closes.
#pragma once

#include <string>
#include <string_view>

#include "engine/async/Event.h"
#include "engine/core/Component.h"
#include "engine/core/SendMessage.h"

namespace Tamrel::Privacy {

class PrivacyPolicyViewController final : public ::Engine::Component, public ::Engine::MessageReceiver {
 public:
  ::Engine::Event<> PopupClosed;

  // The popup closed; the argument carries nothing.
  void NativePopupClosed(const std::string& ignored);

  bool ReceiveMessage(std::string_view method, const std::string& argument) override;
};

}  // namespace Tamrel::Privacy
