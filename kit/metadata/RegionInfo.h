// A country or region by its ISO 3166 two-letter code, and the language and region code
// checks (ICU's lists of ISO codes) the locale provider uses to accept device answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/core/utility/CultureInfo.h"

namespace Tamrel::Metadata {

class RegionInfo {
 public:
  // The region for a code ("gb" and "GB" alike); empty when the code names no ISO region.
  static std::optional<RegionInfo> Create(std::string_view twoLetterCode);
  // The region of the process's current culture; "US" when that culture names none.
  static RegionInfo CurrentRegion();

  const std::string& Name() const { return code_; }
  const std::string& TwoLetterISORegionName() const { return code_; }
  bool operator==(const RegionInfo&) const = default;

 private:
  explicit RegionInfo(std::string code) : code_(std::move(code)) {}
  std::string code_;
};

// True for an ISO 639 language code that ICU knows ("de", "fil"), in any case.
bool IsKnownLanguage(std::string_view code);
// The culture "language-COUNTRY" ("en-GB"), or "language" for an empty country; empty when the
// language or the country is not known.
std::optional<Utility::CultureInfo> CreateCulture(std::string_view language, std::string_view country);
// The culture's language code in lower case; "iv" for the invariant culture.
std::string TwoLetterISOLanguageName(const Utility::CultureInfo& culture);

}  // namespace Tamrel::Metadata
