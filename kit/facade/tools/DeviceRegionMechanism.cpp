// ISO 3166-1 alpha-3 to alpha-2 for the countries the kit knows, with the two legacy codes it
// keeps ("TAJ" and "SCG").
#include "kit/facade/tools/DeviceRegionMechanism.h"

#include <algorithm>

#include "android/AndroidJava.h"
#include "android/SystemToolClasses.h"
#include "engine/log/Debug.h"

namespace Vantorq::HyperCasual {

// Turns the country that the Android side reports into a two-letter code. GetDeviceLocalization
// fetches a string over the Java bridge and hands it to ToTwoLetterCode, which upper-cases it and
// looks it up in this table. A failure on the way leaves the string empty, and the lookup then
// falls back to "US", so callers get a usable code instead of an error. Nothing is cached between
// calls except the constant table, so each call asks the device again.
const DeviceRegionMechanism::CountryTable& DeviceRegionMechanism::Countries() {
  // The row count must equal CountryCount. Extra rows fail to compile, but missing ones would
  // leave pairs of empty views at the end, and an empty input would then match one of them and
  // return an empty code instead of "US".
  static constexpr CountryTable table = {{
      {"AFG", "AF"}, {"ALB", "AL"}, {"ARE", "AE"}, {"ARG", "AR"}, {"ARM", "AM"}, {"AUS", "AU"}, {"AUT", "AT"},
      {"AZE", "AZ"}, {"BEL", "BE"}, {"BGD", "BD"}, {"BGR", "BG"}, {"BHR", "BH"}, {"BIH", "BA"}, {"BLR", "BY"},
      {"BLZ", "BZ"}, {"BOL", "BO"}, {"BRA", "BR"}, {"BRN", "BN"}, {"CAN", "CA"}, {"CHE", "CH"}, {"CHL", "CL"},
      {"CHN", "CN"}, {"COL", "CO"}, {"CRI", "CR"}, {"CZE", "CZ"}, {"DEU", "DE"}, {"DNK", "DK"}, {"DOM", "DO"},
      {"DZA", "DZ"}, {"ECU", "EC"}, {"EGY", "EG"}, {"ESP", "ES"}, {"EST", "EE"}, {"ETH", "ET"}, {"FIN", "FI"},
      {"FRA", "FR"}, {"FRO", "FO"}, {"GBR", "GB"}, {"GEO", "GE"}, {"GRC", "GR"}, {"GRL", "GL"}, {"GTM", "GT"},
      {"HKG", "HK"}, {"HND", "HN"}, {"HRV", "HR"}, {"HUN", "HU"}, {"IDN", "ID"}, {"IND", "IN"}, {"IRL", "IE"},
      {"IRN", "IR"}, {"IRQ", "IQ"}, {"ISL", "IS"}, {"ISR", "IL"}, {"ITA", "IT"}, {"JAM", "JM"}, {"JOR", "JO"},
      {"JPN", "JP"}, {"KAZ", "KZ"}, {"KEN", "KE"}, {"KGZ", "KG"}, {"KHM", "KH"}, {"KOR", "KR"}, {"KWT", "KW"},
      {"LAO", "LA"}, {"LBN", "LB"}, {"LBY", "LY"}, {"LIE", "LI"}, {"LKA", "LK"}, {"LTU", "LT"}, {"LUX", "LU"},
      {"LVA", "LV"}, {"MAC", "MO"}, {"MAR", "MA"}, {"MCO", "MC"}, {"MDV", "MV"}, {"MEX", "MX"}, {"MKD", "MK"},
      {"MLT", "MT"}, {"MNE", "ME"}, {"MNG", "MN"}, {"MYS", "MY"}, {"NGA", "NG"}, {"NIC", "NI"}, {"NLD", "NL"},
      {"NOR", "NO"}, {"NPL", "NP"}, {"NZL", "NZ"}, {"OMN", "OM"}, {"PAK", "PK"}, {"PAN", "PA"}, {"PER", "PE"},
      {"PHL", "PH"}, {"POL", "PL"}, {"PRI", "PR"}, {"PRT", "PT"}, {"PRY", "PY"}, {"QAT", "QA"}, {"ROU", "RO"},
      {"RUS", "RU"}, {"RWA", "RW"}, {"SAU", "SA"}, {"SCG", "CS"}, {"SEN", "SN"}, {"SGP", "SG"}, {"SLV", "SV"},
      {"SRB", "RS"}, {"SVK", "SK"}, {"SVN", "SI"}, {"SWE", "SE"}, {"SYR", "SY"}, {"TAJ", "TJ"}, {"THA", "TH"},
      {"TKM", "TM"}, {"TTO", "TT"}, {"TUN", "TN"}, {"TUR", "TR"}, {"TWN", "TW"}, {"UKR", "UA"}, {"URY", "UY"},
      {"USA", "US"}, {"UZB", "UZ"}, {"VEN", "VE"}, {"VNM", "VN"}, {"YEM", "YE"}, {"ZAF", "ZA"}, {"ZWE", "ZW"},
  }};
  return table;
}

std::string DeviceRegionMechanism::ToTwoLetterCode(std::string_view threeLetterCode) {
  std::string upper(threeLetterCode);
  // Shifts only a to z, whatever the locale: 'd' (100) becomes 100 - 97 + 65 = 68, 'D'. Other
  // bytes pass through unchanged.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
  const auto& table = Countries();
  // A linear search, so the rows need no sorting; with a repeated key the first row would win.
  const auto found = std::find_if(table.begin(), table.end(), [&upper](const auto& row) { return row.first == upper; });
  // "deu" becomes "DEU" and gives "DE"; an input that is already "DE" is not a key and gives "US".
  return std::string(found == table.end() ? std::string_view("US") : found->second);
}

std::string DeviceRegionMechanism::GetDeviceLocalization() const {
  std::string country;
  try {
    Android::AndroidJavaClass utilityClass(Android::kNativeUtilityClass);
    auto utility = utilityClass.CallStatic<Android::AndroidJavaObject>("instance");
    // With a null utility the country stays empty, which ends in the same fallback as an
    // exception.
    if (utility) country = utility.Call<std::string>("getISOCountry");
    utility.Dispose();
    utilityClass.Dispose();
  } catch (const Android::AndroidJavaException& error) {
    ::Engine::Debug::LogWarning(std::string("DeviceRegionMechanism :: no ISO country from the device: ") + error.what(), this);
  }
  return ToTwoLetterCode(country);
}

}  // namespace Vantorq::HyperCasual
