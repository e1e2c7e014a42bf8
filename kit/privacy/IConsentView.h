// A view that asks the player for consents: the native consent screens, the privacy policy
// popup and the advertising-identifier view. A fresh view object is made for every showing.
#pragma once

#include <vector>

#include "engine/async/Task.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/privacy/ConsentTypes.h"

namespace Tamrel::Privacy {

class IConsentView : public virtual Utility::ReflectedObject {
 public:
  // The mask of consent types the view can ask for.
  virtual ConsentType SupportedConsentTypes() const = 0;
  // Whether the view can serve as the consent management screen.
  virtual bool SupportsConsentManagement() const = 0;
  // Shows the view for the given current states; completes, on the main thread, with the new
  // state of each given type or with an error.
  virtual ::Engine::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) = 0;
};

}  // namespace Tamrel::Privacy
