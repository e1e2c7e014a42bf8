// ISO code checks over ICU's lists.
#include "kit/metadata/RegionInfo.h"

#include <unicode/locid.h>

#include <algorithm>
#include <cstring>

namespace Tamrel::Metadata {
namespace {

// Checks language and region codes against ICU's ISO lists and builds regions and cultures only
// from codes that pass. Input is first folded to the case the lists use, lower for languages and
// upper for countries, so results have one spelling whatever the caller wrote. The folding touches
// ASCII letters alone and so does not depend on the C locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
  return out;
}

// ICU's null-terminated list of codes.
bool InList(const char* const* list, const std::string& code) {
  // A null list counts as an empty one.
  for (; list != nullptr && *list != nullptr; ++list) {
    if (code == *list) return true;
  }
  return false;
}

bool IsKnownRegion(std::string_view code) { return code.size() == 2 && InList(icu::Locale::getISOCountries(), Upper(code)); }

}  // namespace

std::optional<RegionInfo> RegionInfo::Create(std::string_view twoLetterCode) {
  if (!IsKnownRegion(twoLetterCode)) return std::nullopt;
  return RegionInfo(Upper(twoLetterCode));
}

RegionInfo RegionInfo::CurrentRegion() {
  if (auto region = Create(icu::Locale::getDefault().getCountry())) return *region;
  // Reached when the default locale carries no country, as with a plain "en".
  return RegionInfo("US");
}

bool IsKnownLanguage(std::string_view code) {
  return (code.size() == 2 || code.size() == 3) && InList(icu::Locale::getISOLanguages(), Lower(code));
}

std::optional<Utility::CultureInfo> CreateCulture(std::string_view language, std::string_view country) {
  if (!IsKnownLanguage(language)) return std::nullopt;
  if (country.empty()) return Utility::CultureInfo(Lower(language));
  // A bad country rejects the whole culture: "en" with "GBR" gives nothing, not "en". A caller
  // content with the language alone asks again with an empty country.
  if (!IsKnownRegion(country)) return std::nullopt;
  return Utility::CultureInfo(Lower(language) + "-" + Upper(country));
}

std::string TwoLetterISOLanguageName(const Utility::CultureInfo& culture) {
  if (culture.Name().empty()) return "iv";
  const icu::Locale locale(culture.Name().c_str());
  const char* language = locale.getLanguage();
  // The result can have three letters: "fil-PH" gives "fil".
  return language != nullptr && std::strlen(language) > 0 ? Lower(language) : "iv";
}

}  // namespace Tamrel::Metadata
