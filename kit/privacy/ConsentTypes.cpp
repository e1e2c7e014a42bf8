// Text forms of consent types and statuses.
#include "kit/privacy/ConsentTypes.h"

#include <limits>
#include <string_view>

namespace Tamrel::Privacy {
namespace {

// Converts consent types and statuses to text and back, and ranks masks for asking. This switch is
// the one source of names: printing, parsing and the single-type test go through it, and its empty
// result for None, All and other masks is what marks them as not single.
std::string_view SingleName(ConsentType type) {
  switch (type) {
    case ConsentType::PrivacyPolicy: return "PrivacyPolicy";
    case ConsentType::Analytics: return "Analytics";
    case ConsentType::Profiling: return "Profiling";
    case ConsentType::AdvertisingIdentifier: return "AdvertisingIdentifier";
    case ConsentType::Over16YearsOld: return "Over16YearsOld";
    default: return {};
  }
}

}  // namespace

std::string ToString(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown: return "Unknown";
    case ConsentStatus::Granted: return "Granted";
    case ConsentStatus::Denied: return "Denied";
  }
  return std::to_string(static_cast<std::int32_t>(status));
}

std::string ToString(ConsentType type) {
  if (type == ConsentType::None) return "None";
  // Tested before the loop, which would otherwise list all five names.
  if (type == ConsentType::All) return "All";
  std::string text;
  std::uint32_t rest = static_cast<std::uint32_t>(type);
  for (const ConsentType single : SingleConsentTypes) {
    if (!Overlaps(type, single)) continue;
    if (!text.empty()) text += ", ";
    text += SingleName(single);
    // Whatever remains after the loop is unnamed: 35 prints as "PrivacyPolicy, Analytics, 32".
    rest &= ~static_cast<std::uint32_t>(single);
  }
  // Bits outside the five types have no name; they show as their number.
  if (rest != 0) {
    if (!text.empty()) text += ", ";
    text += std::to_string(rest);
  }
  return text;
}

// The match is exact and case-sensitive; "None", "All" and joined names give no value.
std::optional<ConsentType> ParseConsentType(const std::string& name) {
  for (const ConsentType single : SingleConsentTypes) {
    if (SingleName(single) == name) return single;
  }
  return std::nullopt;
}

// Follows ConsentPriority, not bit order: mask 24 gives 3, from Over16YearsOld, although
// AdvertisingIdentifier is the lower bit.
std::int32_t PriorityIndex(ConsentType mask) {
  std::int32_t index = 0;
  for (const ConsentType entry : ConsentPriority) {
    if (Overlaps(mask, entry)) return index;
    ++index;
  }
  return std::numeric_limits<std::int32_t>::max();
}

bool IsSingleConsentType(ConsentType type) { return !SingleName(type).empty(); }

}  // namespace Tamrel::Privacy
