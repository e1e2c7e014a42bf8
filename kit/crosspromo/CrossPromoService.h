// The cross-promotion service: owns one controller per ad unit, the ad filter, the click and
// impression targets, the asset download manager and the waterfall source. The ad mechanisms ask
// it for a ready ad of one kind; ad objects report their impressions and clicks back to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/async/Task.h"
#include "kit/core/Exceptions.h"
#include "kit/core/services/CoreService.h"
#include "kit/crosspromo/AdUnit.h"
#include "kit/crosspromo/AssetsDownloadManager.h"
#include "kit/crosspromo/CrossPromoConfigNode.h"
#include "kit/crosspromo/IAd.h"
#include "kit/crosspromo/IAdFilter.h"
#include "kit/crosspromo/IAdUnitController.h"
#include "kit/crosspromo/IClickTarget.h"
#include "kit/crosspromo/IImpressionTarget.h"
#include "kit/crosspromo/IWaterfallsSource.h"

namespace Tamrel::CrossPromo {

class Banner;
class EmbeddedSquare;
class Interstitial;
class Rewarded;

// A core service: created with no arguments, initialized once at start-up (after the consent,
// advertising identifier and application metadata services) and deinitialized at shut-down.
class CrossPromoService : public virtual ICoreService {
 public:
  static constexpr std::string_view FullName = "Tamrel.CrossPromo.CrossPromoService";

  CrossPromoService();
  ~CrossPromoService() override;
  std::string FullTypeName() const override { return std::string(FullName); }
  // Set only when a waterfall source could be created.
  bool IsInitialized() const override { return isInitialized_.load(); }
  void Initialize() override;
  void Deinitialize() override;

  // With the unit's default placement: false (and GetAd null) while the service has no configuration.
  bool IsAdAvailable(AdUnit adUnit);
  bool IsAdAvailable(AdUnit adUnit, const std::string& placement);
  template <class T>
  bool IsAdAvailable() {
    return IsAdAvailable(ConvertTypeToAdUnit<T>());
  }
  template <class T>
  bool IsAdAvailable(const std::string& placement) {
    return IsAdAvailable(ConvertTypeToAdUnit<T>(), placement);
  }

  std::shared_ptr<IAd> GetAd(AdUnit adUnit);
  std::shared_ptr<IAd> GetAd(AdUnit adUnit, const std::string& placement);
  template <class T>
  std::shared_ptr<T> GetAd() {
    return std::dynamic_pointer_cast<T>(GetAd(ConvertTypeToAdUnit<T>()));
  }
  template <class T>
  std::shared_ptr<T> GetAd(const std::string& placement) {
    return std::dynamic_pointer_cast<T>(GetAd(ConvertTypeToAdUnit<T>(), placement));
  }

  template <class T>
  static AdUnit ConvertTypeToAdUnit() {
    if constexpr (std::is_same_v<T, Banner>) return AdUnit::Banner;
    if constexpr (std::is_same_v<T, EmbeddedSquare>) return AdUnit::EmbeddedSquare;
    if constexpr (std::is_same_v<T, Interstitial>) return AdUnit::Interstitial;
    if constexpr (std::is_same_v<T, Rewarded>) return AdUnit::Rewarded;
    throw ArgumentException(std::string("Unsupported ad type: ") + typeid(T).name());
  }

  // Out-of-range error naming "adUnit" for values outside the enumeration.
  IAdUnitController* GetAdUnitController(AdUnit adUnit) const;
  // Needs an initialized service (the configuration is read at initialization).
  const AdUnitConfiguration& GetAdUnitConfiguration(AdUnit adUnit) const;
  bool CanShowAd(const AdFilterArgs& args);

  // Offers the click to the click targets in priority order; completes when one handled it or
  // all declined. Never fails: errors are logged.
  ::Engine::Task<void> ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info);
  // Advances the placement's queue and offers the impression to the impression targets.
  void ExecuteImpression(AdUnit adUnit, DisplayedAdInfo info);

  IWaterfallsSource* WaterfallsSource() const { return waterfallsSource_.get(); }
  CrossPromo::AssetsDownloadManager& AssetsDownloadManager() { return *assetsDownloadManager_; }
  // The targets in the order they are asked (highest priority first).
  std::vector<const IClickTarget*> ClickTargets() const;
  std::vector<const IImpressionTarget*> ImpressionTargets() const;

 private:
  // The unit's default placement; none (with a warning) while the service has no configuration.
  std::optional<std::string> DefaultPlacement(AdUnit adUnit) const;
  static ::Engine::Task<void> OfferClick(std::vector<std::shared_ptr<IClickTarget>> targets, AdUnit adUnit, DisplayedAdInfo info);
  static ::Engine::Task<void> OfferImpression(std::vector<std::shared_ptr<IImpressionTarget>> targets, AdUnit adUnit,
                                              DisplayedAdInfo info);
  ::Engine::Task<void> ImpressionAsync(AdUnit adUnit, DisplayedAdInfo info);

  std::atomic<bool> isInitialized_{false};
  mutable std::mutex targetsMutex_;
  std::shared_ptr<const CrossPromoConfigNode> configNode_;
  std::unique_ptr<CrossPromo::AssetsDownloadManager> assetsDownloadManager_;
  std::unique_ptr<IAdUnitController> embeddedSquareController_;
  std::unique_ptr<IAdUnitController> interstitialController_;
  std::unique_ptr<IAdUnitController> bannerController_;
  std::unique_ptr<IAdUnitController> rewardedController_;
  std::unique_ptr<IAdFilter> adFilter_;
  std::unique_ptr<IWaterfallsSource> waterfallsSource_;
  // Shared with running click and impression offers, which may outlive a deinitialization.
  std::vector<std::shared_ptr<IImpressionTarget>> impressionTargets_;
  std::vector<std::shared_ptr<IClickTarget>> clickTargets_;
};

}  // namespace Tamrel::CrossPromo
