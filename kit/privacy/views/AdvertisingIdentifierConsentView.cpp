// The advertising-identifier view returns what it was given.
#include "kit/privacy/views/AdvertisingIdentifierConsentView.h"

namespace Tamrel::Privacy {

::Engine::Task<ConsentViewResult> AdvertisingIdentifierConsentView::Show(std::vector<ConsentState> consentsStates) {
  co_return ConsentViewResult(std::move(consentsStates));
}

}  // namespace Tamrel::Privacy
