// A store-attribution signature of a promoted app, as a waterfall source returns it.
#pragma once

#include <cstdint>
#include <string>

namespace Tamrel::CrossPromo {

class IAdSignature {
 public:
  virtual ~IAdSignature() = default;
  virtual std::string Signature() const = 0;
  virtual std::string Nonce() const = 0;
  virtual std::int64_t Timestamp() const = 0;
  virtual std::uint16_t CampaignId() const = 0;
  virtual std::string PromotedAppId() const = 0;
  virtual std::string PromotingAppId() const = 0;
};

}  // namespace Tamrel::CrossPromo
