// Nothing to ask on Android.
#include "kit/facade/tools/IOSReviewController.h"

namespace Vantorq::HyperCasual {

void IOSReviewController::RequestReview() {}

}  // namespace Vantorq::HyperCasual
