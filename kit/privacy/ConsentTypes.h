// The kinds of consent (flags), the answers, and the value records the consent service, its
// views and their users exchange.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tamrel::Privacy {

enum class ConsentStatus : std::int32_t { Unknown = 0, Granted = 1, Denied = 2 };

// A single value names one consent; an OR of values is a mask.
enum class ConsentType : std::uint32_t {
  None = 0,
  PrivacyPolicy = 1,
  Analytics = 2,
  Profiling = 4,
  AdvertisingIdentifier = 8,
  Over16YearsOld = 16,
  All = 31,
};

constexpr ConsentType operator|(ConsentType a, ConsentType b) {
  return static_cast<ConsentType>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr ConsentType operator&(ConsentType a, ConsentType b) {
  return static_cast<ConsentType>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr ConsentType operator~(ConsentType a) {
  return static_cast<ConsentType>(~static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(ConsentType::All));
}
constexpr ConsentType& operator|=(ConsentType& a, ConsentType b) { return a = a | b; }
constexpr ConsentType& operator&=(ConsentType& a, ConsentType b) { return a = a & b; }
// True when the masks share a bit.
constexpr bool Overlaps(ConsentType a, ConsentType b) { return (a & b) != ConsentType::None; }

// The single types in ascending order.
inline constexpr ConsentType SingleConsentTypes[] = {ConsentType::PrivacyPolicy, ConsentType::Analytics,
                                                     ConsentType::Profiling, ConsentType::AdvertisingIdentifier,
                                                     ConsentType::Over16YearsOld};

// The order in which views are asked (over-16 comes before the advertising identifier).
inline constexpr ConsentType ConsentPriority[] = {ConsentType::PrivacyPolicy, ConsentType::Analytics, ConsentType::Profiling,
                                                  ConsentType::Over16YearsOld, ConsentType::AdvertisingIdentifier};
// The position of the first priority entry sharing a bit with the mask; INT32_MAX when none does.
std::int32_t PriorityIndex(ConsentType mask);
// True for exactly one of the five single types.
bool IsSingleConsentType(ConsentType type);

// "Granted"; a value outside the enumeration gives its number.
std::string ToString(ConsentStatus status);
// The name of a single type; a mask joins the names of its bits with ", " in ascending order
// ("PrivacyPolicy, Analytics"); None gives "None" and All "All".
std::string ToString(ConsentType type);
// The single type of that name; empty for anything else.
std::optional<ConsentType> ParseConsentType(const std::string& name);

class ConsentState {
 public:
  ConsentState(Privacy::ConsentType consentType, Privacy::ConsentStatus consentStatus)
      : type_(consentType), status_(consentStatus) {}
  Privacy::ConsentType ConsentType() const { return type_; }
  Privacy::ConsentStatus ConsentStatus() const { return status_; }
  bool operator==(const ConsentState&) const = default;

 private:
  Privacy::ConsentType type_;
  Privacy::ConsentStatus status_;
};

// What a view or an ask produced: the new states, or an error text.
class ConsentViewResult {
 public:
  ConsentViewResult() = default;
  explicit ConsentViewResult(std::vector<ConsentState> states) : states_(std::move(states)) {}
  explicit ConsentViewResult(std::string error) : error_(std::move(error)) {}

  // Empty on success.
  const std::string& Error() const { return error_; }
  bool IsSuccess() const { return error_.empty(); }
  // Absent (empty) when there is an error.
  const std::vector<ConsentState>& ConsentsStates() const { return states_; }

 private:
  std::string error_;
  std::vector<ConsentState> states_;
};

}  // namespace Tamrel::Privacy
