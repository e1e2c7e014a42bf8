// Wire records of the cross-promotion server's queue exchange: the request body of "api/queue"
// and its answer. JSON in UTF-8; empty text is written as null and null reads as empty text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tamrel::CrossPromo::Quib {

struct QueuePayload {
  std::string idfa;
  std::string idfv;
  std::string appId;
  std::string regionCode;
  std::string deviceLanguage;
  std::vector<std::string> adUnits;
};

struct BannerAssetCollection {
  std::string standardBannerUrl;
  std::string ipadBannerUrl;
};
struct EmbeddedSquareAssetCollection {
  std::string videoUrl;
};
struct InterstitialAssetCollection {
  std::string htmlUrl;
  std::string videoUrl;
};
struct RewardedAssetCollection {
  std::string htmlUrl;
  std::string videoUrl;
};

template <class Assets>
struct QueueResponseElement {
  std::string appId;
  std::string appStoreProductPageId;
  std::string alternativeClickUrl;
  std::string appName;
  std::string clickUrl;
  std::string impressionUrl;
  std::string mediaType;
  Assets assets;
};
using BannerQueueResponseElement = QueueResponseElement<BannerAssetCollection>;
using EmbeddedSquareQueueResponseElement = QueueResponseElement<EmbeddedSquareAssetCollection>;
using InterstitialQueueResponseElement = QueueResponseElement<InterstitialAssetCollection>;
using RewardedQueueResponseElement = QueueResponseElement<RewardedAssetCollection>;

struct QueueAdUnits {
  // Absent arrays stay empty.
  std::vector<BannerQueueResponseElement> banners;
  std::vector<InterstitialQueueResponseElement> interstitials;
  std::vector<RewardedQueueResponseElement> rewarded;
  std::vector<EmbeddedSquareQueueResponseElement> embeddedSquares;
};

struct QueueResponse {
  std::string appId;
  QueueAdUnits queueAdUnits;
};

std::string ToJson(const QueuePayload& payload);
// Nothing for a JSON null. Throws std::invalid_argument for text that is not JSON, members of
// the wrong kind, and an answer without "ad_units".
std::optional<QueueResponse> ParseQueueResponse(std::string_view text);

}  // namespace Tamrel::CrossPromo::Quib
