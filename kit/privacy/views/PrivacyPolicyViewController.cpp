// Turning the native popup's closing message into an event.
#include "kit/privacy/views/PrivacyPolicyViewController.h"

namespace Tamrel::Privacy {

void PrivacyPolicyViewController::NativePopupClosed(const std::string& /*ignored*/) { PopupClosed(); }

bool PrivacyPolicyViewController::ReceiveMessage(std::string_view method, const std::string& argument) {
  if (method != "NativePopupClosed") return false;
  NativePopupClosed(argument);
  return true;
}

}  // namespace Tamrel::Privacy
