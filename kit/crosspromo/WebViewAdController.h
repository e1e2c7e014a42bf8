// Base of the three web-view controllers: makes ads from ready queue elements and keeps them by
// identifier until the Java side reports them gone.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kit/crosspromo/AdUnitControllerBase.h"
#include "kit/crosspromo/WebViewAd.h"

namespace Tamrel::CrossPromo {

class WebViewAdController : public AdUnitControllerBase {
 public:
  std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

  // The ad of an identifier, or null.
  std::shared_ptr<WebViewAd> FindAd(const std::string& adId) const;
  std::size_t ActiveAdCount() const;

 protected:
  explicit WebViewAdController(CrossPromoService& service) : AdUnitControllerBase(service) {}
  virtual std::shared_ptr<WebViewAd> MakeAd(std::string identifier, std::string localHost, std::string localContent,
                                            DisplayedAdInfo info) const = 0;
  // Removes and returns the ad of an identifier.
  std::shared_ptr<WebViewAd> TakeAd(const std::string& adId);

 private:
  mutable std::mutex adsMutex_;
  std::map<std::string, std::shared_ptr<WebViewAd>> activeAds_;
};

// True only for "true" in any letter case, with surrounding white space allowed.
bool ReadDataFlag(const std::string& data);

}  // namespace Tamrel::CrossPromo
