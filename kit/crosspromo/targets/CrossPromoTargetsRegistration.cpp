// Registrations of the click and impression targets.
#include "kit/crosspromo/targets/CrossPromoTargetsRegistration.h"

#include <string>

#include "kit/core/services/ReflectionUtility.h"
#include "kit/crosspromo/quib/ImpressionEventTarget.h"
#include "kit/crosspromo/targets/DefaultClickTarget.h"
#include "kit/crosspromo/targets/DefaultImpressionTarget.h"
#include "kit/crosspromo/targets/RedirectAndOpenStoreClickTarget.h"

namespace Tamrel {

// Enters the click and impression targets in the class registry, each under its own FullName
// together with the FullName of the interface it implements. That interface name is what sorts a
// class among the click or the impression targets, so a new target needs a registration here that
// names the right one.
void RegisterCrossPromoTargetClasses() {
  using Utility::ReflectionUtility;
  using Utility::TypeInfo;
  // FullName is copied into a std::string because TypeInfo::Of is given owned strings; both click
  // registrations share this one.
  const std::string click(CrossPromo::IClickTarget::FullName);
  const std::string impression(CrossPromo::IImpressionTarget::FullName);
  ReflectionUtility::RegisterClass<CrossPromo::RedirectAndOpenStoreClickTarget>(
      TypeInfo::Of(std::string(CrossPromo::RedirectAndOpenStoreClickTarget::FullName), {click}));
  ReflectionUtility::RegisterClass<CrossPromo::DefaultClickTarget>(TypeInfo::Of(std::string(CrossPromo::DefaultClickTarget::FullName), {click}));
  ReflectionUtility::RegisterClass<CrossPromo::DefaultImpressionTarget>(
      TypeInfo::Of(std::string(CrossPromo::DefaultImpressionTarget::FullName), {impression}));
  ReflectionUtility::RegisterClass<CrossPromo::Quib::QuibImpressionTarget>(
      TypeInfo::Of(std::string(CrossPromo::Quib::QuibImpressionTarget::FullName), {impression}));
}

}  // namespace Tamrel
