// The cross-promotion service: start-up from its configuration node, ads by unit and placement,
// and the offering of clicks and impressions to the targets.
#include "kit/crosspromo/CrossPromoService.h"

#include <algorithm>

#include <fmt/format.h>

#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/ServiceInterfaces.h"
#include "kit/crosspromo/AssetsServiceDownloads.h"
#include "kit/crosspromo/BannerController.h"
#include "kit/crosspromo/EmbeddedSquareController.h"
#include "kit/crosspromo/InterstitialController.h"
#include "kit/crosspromo/LocalAdFilter.h"
#include "kit/crosspromo/RewardedController.h"

namespace Tamrel::CrossPromo {

namespace {

// Starts and stops the parts of cross-promotion and routes calls between them. Ad requests go to
// the unit's controller, with the configured default placement when none is given. Clicks and
// impressions go to the target lists, which are sorted once at start-up and copied under a mutex
// for each offer, so no lock is held while a target works. Initialize must succeed before targets
// or a waterfall source are in place, while the controllers exist from construction.
ArgumentOutOfRangeException AdUnitOutOfRange(AdUnit adUnit) {
  return ArgumentOutOfRangeException(
      "adUnit", fmt::format("Specified argument was out of the range of valid values. (Parameter 'adUnit')\nActual value was {}.",
                            static_cast<std::int32_t>(adUnit)));
}

// Every registered class implementing `interfaceName`, created and initialized, highest priority first.
template <class Target>
std::vector<std::shared_ptr<Target>> CreateTargets(std::string_view interfaceName) {
  std::vector<std::shared_ptr<Target>> targets;
  for (const auto& type : Utility::ReflectionUtility::GetImplementers(interfaceName)) {
    if (type->isInterface || type->isAbstract || !type->factory) continue;
    auto object = type->factory();
    auto* target = dynamic_cast<Target*>(object.get());
    if (!target) continue;
    // Ownership moves only after the cast has succeeded; an object of another type is still freed
    // by its original owner.
    object.release();
    std::shared_ptr<Target> owned(target);
    owned->Initialize();
    targets.push_back(std::move(owned));
  }
  // Priorities 1, 10 and 5 end up as 10, 5, 1. The sort is not stable, so targets with equal
  // priority have no guaranteed order among themselves.
  std::sort(targets.begin(), targets.end(), [](const auto& a, const auto& b) { return a->Priority() > b->Priority(); });
  return targets;
}

}  // namespace

// The controllers receive a reference to a service still under construction, so their constructors
// may store it but must not rely on later members such as the ad filter.
CrossPromoService::CrossPromoService()
    : assetsDownloadManager_(std::make_unique<CrossPromo::AssetsDownloadManager>(&AssetsServiceDownloads::Find)),
      embeddedSquareController_(std::make_unique<EmbeddedSquareController>(*this)),
      interstitialController_(std::make_unique<InterstitialController>(*this)),
      bannerController_(std::make_unique<BannerController>(*this)),
      rewardedController_(std::make_unique<RewardedController>(*this)),
      adFilter_(std::make_unique<LocalAdFilter>()) {}

CrossPromoService::~CrossPromoService() = default;

void CrossPromoService::Initialize() {
  // A second call after a successful start does nothing. After a failed start the flag is still
  // false, so calling again retries.
  if (isInitialized_.load()) return;
  configNode_ = Core::Config() ? Core::Config()->GetDeserializedPropertyTree<CrossPromoConfigNode>(CrossPromoConfigNode::Key) : nullptr;
  // Default settings stand in for a missing node. Start-up then stops at the empty waterfall
  // source, but the node stays set, so default placements can still be read.
  if (!configNode_) configNode_ = std::make_shared<CrossPromoConfigNode>();
  assetsDownloadManager_->SetMaximumActiveDownloads(configNode_->maximumConcurrentDownloads);

  if (configNode_->waterfallsSource.empty()) {
    Log::Error("Could not initialize Cross-Promotion service. The waterfall source is not set!");
    return;
  }
  waterfallsSource_ = Utility::ReflectionUtility::CreateInstanceAs<IWaterfallsSource>(configNode_->waterfallsSource);
  if (!waterfallsSource_) {
    Log::Error("Could not initialize Cross-Promotion service. The waterfall source instance type is not assignable to IWaterfallsSource!");
    return;
  }
  // Set before the targets and controllers are initialized, so code that runs during their
  // start-up already sees the service as initialized.
  isInitialized_.store(true);

  // Built outside the mutex because CreateTargets runs each target's Initialize; a target calling
  // ClickTargets() from there would otherwise deadlock on the non-recursive mutex.
  auto impressionTargets = CreateTargets<IImpressionTarget>(IImpressionTarget::FullName);
  auto clickTargets = CreateTargets<IClickTarget>(IClickTarget::FullName);
  {
    const std::lock_guard lock(targetsMutex_);
    impressionTargets_ = std::move(impressionTargets);
    clickTargets_ = std::move(clickTargets);
  }

  adFilter_->Initialize();
  embeddedSquareController_->Initialize();
  bannerController_->Initialize();
  interstitialController_->Initialize();
  rewardedController_->Initialize();
  // Comes last because the source is given access to the controllers, which must be initialized by
  // then. The lambda captures this, so it must not be called after the service is destroyed.
  waterfallsSource_->Initialize([this](AdUnit adUnit) { return GetAdUnitController(adUnit); });
}

void CrossPromoService::Deinitialize() {
  // Mirrors start-up: the source was started last and is stopped first, while the controllers are
  // still initialized.
  if (waterfallsSource_) waterfallsSource_->Deinitialize();
  if (!isInitialized_.load()) return;

  std::vector<std::shared_ptr<IImpressionTarget>> impressionTargets;
  std::vector<std::shared_ptr<IClickTarget>> clickTargets;
  {
    const std::lock_guard lock(targetsMutex_);
    // The lists are emptied under the mutex, but the targets are deinitialized after it is
    // released, so they may call back into the service. Offers already running hold their own
    // shared pointers, which keep the targets alive.
    impressionTargets = std::exchange(impressionTargets_, {});
    clickTargets = std::exchange(clickTargets_, {});
  }
  for (const auto& target : impressionTargets) target->Deinitialize();
  for (const auto& target : clickTargets) target->Deinitialize();

  embeddedSquareController_->Deinitialize();
  bannerController_->Deinitialize();
  interstitialController_->Deinitialize();
  rewardedController_->Deinitialize();
  adFilter_->Deinitialize();
  assetsDownloadManager_->StopAllDownloads();
  // From here on, default placements are none and GetAdUnitConfiguration throws until the next
  // Initialize.
  configNode_.reset();
  isInitialized_.store(false);
}

// The pointers do not own the targets. Don't keep them past Deinitialize, which gives up the
// service's references.
std::vector<const IClickTarget*> CrossPromoService::ClickTargets() const {
  const std::lock_guard lock(targetsMutex_);
  std::vector<const IClickTarget*> targets;
  for (const auto& target : clickTargets_) targets.push_back(target.get());
  return targets;
}

std::vector<const IImpressionTarget*> CrossPromoService::ImpressionTargets() const {
  const std::lock_guard lock(targetsMutex_);
  std::vector<const IImpressionTarget*> targets;
  for (const auto& target : impressionTargets_) targets.push_back(target.get());
  return targets;
}

IAdUnitController* CrossPromoService::GetAdUnitController(AdUnit adUnit) const {
  switch (adUnit) {
    case AdUnit::EmbeddedSquare: return embeddedSquareController_.get();
    case AdUnit::Banner: return bannerController_.get();
    case AdUnit::Interstitial: return interstitialController_.get();
    case AdUnit::Rewarded: return rewardedController_.get();
  }
  // Reached only by values outside the enumeration, such as an integer cast to AdUnit. Without a
  // default case, the compiler can warn when a new unit is not handled above.
  throw AdUnitOutOfRange(adUnit);
}

// The reference points into the configuration node, so it must not be used after Deinitialize
// releases that node.
const AdUnitConfiguration& CrossPromoService::GetAdUnitConfiguration(AdUnit adUnit) const {
  // Checked before the configuration, so an invalid unit reports the same out-of-range error
  // whether or not the service has started.
  if (!IsDefined(adUnit)) throw AdUnitOutOfRange(adUnit);
  if (!configNode_) throw InvalidOperationException("The cross-promotion service is not initialized.");
  switch (adUnit) {
    case AdUnit::EmbeddedSquare: return configNode_->embeddedSquareConfiguration;
    case AdUnit::Banner: return configNode_->bannerConfiguration;
    case AdUnit::Interstitial: return configNode_->interstitialConfiguration;
    case AdUnit::Rewarded: break;
  }
  return configNode_->rewardedConfiguration;
}

bool CrossPromoService::IsAdAvailable(AdUnit adUnit) {
  const auto placement = DefaultPlacement(adUnit);
  return placement && IsAdAvailable(adUnit, *placement);
}

bool CrossPromoService::IsAdAvailable(AdUnit adUnit, const std::string& placement) {
  // Answered before the controller lookup, so an empty placement gives false even for an invalid
  // unit, where any other placement would throw.
  if (placement.empty()) return false;
  return GetAdUnitController(adUnit)->IsAdAvailableForPlacement(placement);
}

std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit) {
  const auto placement = DefaultPlacement(adUnit);
  return placement ? GetAd(adUnit, *placement) : nullptr;
}

std::optional<std::string> CrossPromoService::DefaultPlacement(AdUnit adUnit) const {
  // An invalid unit skips this branch on purpose of the check and gets the out-of-range error from
  // GetAdUnitConfiguration below.
  if (IsDefined(adUnit) && !configNode_) {
    // Asked before start-up or after shut-down: there are no ads rather than an error.
    Log::WarningFormat("[CP] No {0} ad: the cross-promotion service has no configuration.", ToString(adUnit));
    return std::nullopt;
  }
  return GetAdUnitConfiguration(adUnit).defaultPlacementIdentifier;
}

std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit, const std::string& placement) {
  return GetAdUnitController(adUnit)->GetAdForPlacement(placement);
}

bool CrossPromoService::CanShowAd(const AdFilterArgs& args) { return adFilter_ && adFilter_->CanShowAd(args); }

::Engine::Task<void> CrossPromoService::ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info) {
  std::vector<std::shared_ptr<IClickTarget>> targets;
  {
    const std::lock_guard lock(targetsMutex_);
    // Copying the shared pointers lets the offer suspend without holding the mutex and keeps the
    // targets alive if the service drops its list meanwhile.
    targets = clickTargets_;
  }
  // OfferClick is static and takes its arguments by value, so the coroutine owns all it uses and
  // does not need the service to stay alive.
  return OfferClick(std::move(targets), adUnit, std::move(info));
}

::Engine::Task<void> CrossPromoService::OfferClick(std::vector<std::shared_ptr<IClickTarget>> targets, AdUnit adUnit,
                                                   DisplayedAdInfo info) {
  try {
    for (const auto& target : targets) {
      bool handled = false;
      try {
        // Targets are asked one at a time, each awaited before the next. An exception counts as
        // declining: if the target with priority 10 throws and the one with 5 returns true, the
        // one with 1 is never asked.
        handled = co_await target->ExecuteClick(adUnit, info);
      } catch (const std::exception& error) {
        Log::WarningFormat("[cp] Error when processing click.\n{0}", std::string(error.what()));
        continue;
      }
      if (handled) co_return;
    }
    Log::Warning("[cp] Could not find suitable target for invoking click!");
  } catch (const std::exception& error) {
    Log::ErrorFormat("[cp] Unexpected error while processing click.\n {0}.", std::string(error.what()));
  }
}

void CrossPromoService::ExecuteImpression(AdUnit adUnit, DisplayedAdInfo info) {
  // Fire and forget: an error of the queue step ends the task, which logs it.
  ImpressionAsync(adUnit, std::move(info));
}

::Engine::Task<void> CrossPromoService::ImpressionAsync(AdUnit adUnit, DisplayedAdInfo info) {
  // The queue moves on before the targets are asked, whether or not one of them handles the
  // impression. An invalid unit throws here, and the exception ends up in the task, not with the
  // caller of ExecuteImpression.
  if (auto* controller = GetAdUnitController(adUnit)) controller->AdvanceQueue(info.placementIdentifier);
  std::vector<std::shared_ptr<IImpressionTarget>> targets;
  {
    const std::lock_guard lock(targetsMutex_);
    targets = impressionTargets_;
  }
  // Members are not touched from here on; the offer works on its own copies of the targets and the
  // ad info.
  co_await OfferImpression(std::move(targets), adUnit, std::move(info));
}

::Engine::Task<void> CrossPromoService::OfferImpression(std::vector<std::shared_ptr<IImpressionTarget>> targets, AdUnit adUnit,
                                                        DisplayedAdInfo info) {
  try {
    for (const auto& target : targets) {
      bool handled = false;
      try {
        // Same rule as for clicks: a throwing target is logged and skipped, and the first one that
        // returns true ends the offer. With no targets at all, the loop is passed over and only
        // the warning below is logged.
        handled = co_await target->ExecuteImpression(adUnit, info);
      } catch (const std::exception& error) {
        Log::WarningFormat("[cp] Error when processing impression.\n{0}", std::string(error.what()));
        continue;
      }
      if (handled) co_return;
    }
    Log::Warning("[cp] Could not find suitable target for impression!");
  } catch (const std::exception& error) {
    Log::ErrorFormat("[cp] Unexpected error while processing impression.\n {0}.", std::string(error.what()));
  }
}

}  // namespace Tamrel::CrossPromo
