// Nothing to show on Android.
#include "kit/facade/tools/StoreNativeView.h"

namespace Vantorq::HyperCasual {

void StoreNativeView::ShowAppInStore(const std::string&) {}

void StoreNativeView::ShowAppInStore(const std::string&, bool) {}

}  // namespace Vantorq::HyperCasual
