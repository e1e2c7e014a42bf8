// The review prompt of another platform; on Android the request does nothing.
#pragma once

namespace Vantorq::HyperCasual {

class IOSReviewController {
 public:
  static void RequestReview();
};

}  // namespace Vantorq::HyperCasual
