// One consent view class with every consent type configured for it.
#pragma once

#include <memory>

#include "kit/core/services/ReflectionUtility.h"
#include "kit/privacy/ConsentTypes.h"
#include "kit/privacy/IConsentView.h"

namespace Tamrel::Privacy {

struct ConsentViewInfo {
  Utility::TypePtr consentViewType;
  ConsentType consentType = ConsentType::None;  // the OR of every configured type using the class

  // The part of the class name after its last dot.
  std::string SimpleName() const;
  // A fresh view object of the class; null when the class makes no IConsentView.
  std::unique_ptr<IConsentView> CreateView() const;
};

}  // namespace Tamrel::Privacy
