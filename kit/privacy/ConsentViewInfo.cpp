// Making view objects from a view record.
#include "kit/privacy/ConsentViewInfo.h"

namespace Tamrel::Privacy {

// Derives a view's short name from its class record and creates instances through the record's
// factory, giving null when no consent view can be made.
std::string ConsentViewInfo::SimpleName() const {
  if (!consentViewType) return {};
  const std::string& name = consentViewType->fullName;
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::unique_ptr<IConsentView> ConsentViewInfo::CreateView() const {
  if (!consentViewType || !consentViewType->factory) return nullptr;
  auto object = consentViewType->factory();
  auto* view = dynamic_cast<IConsentView*>(object.get());
  if (view == nullptr) return nullptr;
  // Released only after the cast succeeded; until then the original pointer still destroys the
  // object.
  object.release();
  return std::unique_ptr<IConsentView>(view);
}

}  // namespace Tamrel::Privacy
