// The privacy classes of the Android side.
#include "android/privacy/PrivacyClasses.h"

#include "android/privacy/ConsentScreenClass.h"
#include "android/privacy/PrivacyPopupClass.h"

namespace Android {

void RegisterPrivacyClasses(const std::function<void(JavaClassDefinition)>& add) {
  RegisterConsentScreenClass(add);
  RegisterPrivacyPopupClass(add);
}

}  // namespace Android
