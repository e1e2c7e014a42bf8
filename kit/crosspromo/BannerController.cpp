// Banner ads, the routing of their Java events and the supported banner size.
#include "kit/crosspromo/BannerController.h"

#include <mutex>

#include "kit/core/logger/Log.h"
#include "kit/crosspromo/Banner.h"
#include "kit/crosspromo/ClassWideInstance.h"

namespace Tamrel::CrossPromo {

namespace {
using Instance = ClassWideInstance<BannerController>;

// Creates banner ads, routes Java events to them and keeps the supported banner size. Initialize
// registers the controller as the class-wide instance, which the static HandleAdEvent needs to
// reach any ad; Deinitialize and the destructor remove it. The size is shared by the whole process
// under its own mutex and does not depend on a controller.
struct BannerSize {
  std::mutex mutex;
  std::pair<float, float> size{0.0f, 0.0f};
};
BannerSize& SupportedSize() {
  static BannerSize size;
  return size;
}
}  // namespace

// Harmless after Deinitialize, and Clear compares pointers, so a newer controller that has
// registered itself stays in place.
BannerController::~BannerController() { Instance::Clear(this); }

void BannerController::Initialize() {
  Instance::Set(this);
  // Called for its side effect: it stores the default size if none was set.
  GetSupportedBannerSize();
}

void BannerController::Deinitialize() { Instance::Clear(this); }

std::pair<float, float> BannerController::GetSupportedBannerSize() {
  auto& supported = SupportedSize();
  const std::lock_guard lock(supported.mutex);
  const auto [width, height] = supported.size;
  // Tests the squared length instead of exact zero: (0, 0) gives 0 and becomes (320, 50), while
  // (1, 0) gives 1 and is kept. Setting (0, 0) therefore brings the default back at the next read.
  if (width * width + height * height < 1e-10f) supported.size = {320.0f, 50.0f};
  return supported.size;
}

void BannerController::SetSupportedBannerSize(std::pair<float, float> size) {
  auto& supported = SupportedSize();
  const std::lock_guard lock(supported.mutex);
  supported.size = size;
}

std::shared_ptr<WebViewAd> BannerController::MakeAd(std::string identifier, std::string localHost, std::string localContent,
                                                    DisplayedAdInfo info) const {
  return std::make_shared<Banner>(std::move(identifier), std::move(localHost), std::move(localContent), std::move(info));
}

void BannerController::HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
  // The shared lock is held for the whole handler. The result is false only when no controller is
  // registered; an event for an unknown ad id still counts as dispatched and is dropped.
  const bool dispatched = Instance::With([&](BannerController& controller) {
    if (eventId == "click") {
      if (const auto ad = controller.FindAd(adId)) ad->Click();
    } else if (eventId == "hidden") {
      Log::Info("[CP] Banner hidden.");
    } else if (eventId == "override") {
      Log::Warning("[CP] You've shown another banner w/o properly destroying previous banner.");
      // The replaced banner is only marked here; it leaves the controller with its own "unloaded"
      // event.
      if (const auto ad = controller.FindAd(adId)) ad->MarkDestroyed();
    } else if (eventId == "unloaded") {
      controller.TakeAd(adId);
    } else if (eventId == "shown") {
      // The downcast relies on MakeAd, which creates nothing but Banner objects for this
      // controller.
      if (const auto ad = controller.FindAd(adId)) std::static_pointer_cast<Banner>(ad)->OnBannerExecuted(ReadDataFlag(data));
    } else {
      Log::Error("[CP] Unrecognized ad event " + eventId + " for banner with id " + adId + " and data: " + data);
    }
  });
  if (!dispatched) Log::Error("[CP] Banner event received, but the controller is not set!");
}

}  // namespace Tamrel::CrossPromo
