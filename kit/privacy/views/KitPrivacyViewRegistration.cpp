// The consent views under their dotted names, with the interfaces they implement.
#include "kit/privacy/views/KitPrivacyViewRegistration.h"

#include <string>

#include "kit/privacy/views/AdvertisingIdentifierConsentView.h"
#include "kit/privacy/views/AndroidConsentScreenNativeProxy.h"
#include "kit/privacy/views/ConsentManagementScreen.h"
#include "kit/privacy/views/ConsentScreen.h"
#include "kit/privacy/views/PrivacyPolicyView.h"

namespace Tamrel {

// Describes the consent views and the native form wrappers to the class registry, so that they can
// be found and created by name. The view interface and the abstract screen base are entered ahead
// of the concrete views, followed by the abstract wrapper and its Android implementation.
// ConsentScreenBase::NativeProxy depends on the last two entries to find its platform class.
void RegisterKitPrivacyViewClasses() {
  using Utility::ReflectionUtility;
  using Utility::TypeInfo;
  constexpr std::string_view view = "Tamrel.Privacy.IConsentView";
  constexpr std::string_view screenBase = "Tamrel.Privacy.ConsentScreenBase";

  ReflectionUtility::RegisterInterface(TypeInfo::Of(std::string(view)));
  // Base names are listed by hand and not derived from the C++ inheritance, so a change of base
  // class must be repeated here.
  auto base = TypeInfo::Of(std::string(screenBase), {std::string(view)});
  base.isAbstract = true;
  ReflectionUtility::Register(std::move(base));
  ReflectionUtility::RegisterClass<Privacy::ConsentScreen>(
      TypeInfo::Of(std::string(Privacy::ConsentScreen::FullName), {std::string(screenBase), std::string(view)}));
  ReflectionUtility::RegisterClass<Privacy::ConsentManagementScreen>(
      TypeInfo::Of(std::string(Privacy::ConsentManagementScreen::FullName), {std::string(screenBase), std::string(view)}));
  ReflectionUtility::RegisterClass<Privacy::PrivacyPolicyView>(
      TypeInfo::Of(std::string(Privacy::PrivacyPolicyView::FullName), {std::string(view)}));
  ReflectionUtility::RegisterClass<Privacy::AdvertisingIdentifierConsentView>(
      TypeInfo::Of(std::string(Privacy::AdvertisingIdentifierConsentView::FullName), {std::string(view)}));

  auto wrapper = TypeInfo::Of(std::string(Privacy::ConsentScreenNativeProxyWrapper::FullName));
  // Marks the entry so that NativeProxy skips it when it looks for a class to create.
  wrapper.isAbstract = true;
  ReflectionUtility::Register(std::move(wrapper));
  // The name listed as base must be the wrapper's FullName, the one NativeProxy searches for.
  ReflectionUtility::RegisterClass<Privacy::AndroidConsentScreenNativeProxyWrapper>(
      TypeInfo::Of(std::string(Privacy::AndroidConsentScreenNativeProxyWrapper::FullName),
                   {std::string(Privacy::ConsentScreenNativeProxyWrapper::FullName)}));
}

}  // namespace Tamrel
