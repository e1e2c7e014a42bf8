// Store-attribution signature records of the cross-promotion server: the request (never sent
// by this connector) and the answer, which serves as the ad signature. JSON members as the
// server names them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/crosspromo/IAdSignature.h"

namespace Tamrel::CrossPromo::Quib {

struct SignRequest {
  std::string promotedAppId;
  std::string promotingAppId;
  std::string adUnit;
  std::string apiVersion = "2.1";
  std::uint16_t fidelityType = 0;
};

class SignResponse final : public IAdSignature {
 public:
  std::string promotedAppId;
  std::string promotingAppId;
  std::string nonce;
  std::string signature;
  std::uint16_t campaignId = 0;
  std::int64_t timestamp = 0;

  std::string Signature() const override { return signature; }
  std::string Nonce() const override { return nonce; }
  std::int64_t Timestamp() const override { return timestamp; }
  std::uint16_t CampaignId() const override { return campaignId; }
  std::string PromotedAppId() const override { return promotedAppId; }
  std::string PromotingAppId() const override { return promotingAppId; }
};

std::string ToJson(const SignRequest& request);
std::string ToJson(const SignResponse& response);
// None for text that is not such a record (not JSON, members of the wrong kind or range).
std::optional<SignResponse> ParseSignResponse(std::string_view text);

}  // namespace Tamrel::CrossPromo::Quib
