// Backend::Catalog: the publisher apps that may ask for queues and the promoted apps that fill
// them, read once from DATA/catalog.json.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AdUnit.h"

namespace Backend {

struct PromotedApp {
  std::string appId;
  std::string package;  // store package, used in the click redirect
  std::string appName;
  std::string appType;
  std::optional<std::string> appStoreProductPageId;
  std::optional<std::string> alternativeClickUrl;
  std::vector<AdUnit> adUnits;
  // Creatives as paths below DATA/content; absent ones stay empty.
  std::optional<std::string> standard;
  std::optional<std::string> ipad;
  std::optional<std::string> video;
  std::optional<std::string> html;

  bool Offers(AdUnit unit) const;
};

class Catalog {
 public:
  // Throws ServerError naming the file and the member at fault.
  static Catalog Load(const std::filesystem::path& catalogFile);

  bool IsPublisherApp(std::string_view appId) const;
  const std::vector<PromotedApp>& promoted() const { return promoted_; }

  // "<promoted app id>.<unit>", the identifier of click and impression URLs.
  static std::string TrackingId(const PromotedApp& app, AdUnit unit);
  // The promoted app a tracking identifier names, when it offers that unit.
  const PromotedApp* FindByTrackingId(std::string_view trackingId) const;

 private:
  std::vector<std::string> apps_;
  std::vector<PromotedApp> promoted_;
};

}  // namespace Backend
