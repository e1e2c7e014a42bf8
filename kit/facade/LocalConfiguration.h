// The kit's packaged settings: an XML property list read from the text resource
// "Android/AndroidConfiguration", whose root dictionary maps keys to values used through their
// text form.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Vantorq::HyperCasual {

class LocalConfiguration {
 public:
  static constexpr std::string_view ResourcePath = "Android/AndroidConfiguration";

  // The packaged file, or nothing when it is missing, not a property list or its root is not
  // a dictionary (logged).
  static std::optional<LocalConfiguration> Load();
  // Nothing when `xml` is not a property list whose root is a dictionary.
  static std::optional<LocalConfiguration> Parse(std::string_view xml);

  // The text form of the value under `key`; empty when it is absent. Texts stand as they are,
  // integers in decimal, reals in their shortest round-trip form with ".", flags as "True" or
  // "False"; dates, data, arrays and dictionaries have no text form here (empty).
  std::string Get(std::string_view key) const;
  bool Contains(std::string_view key) const { return values_.find(key) != values_.end(); }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace Vantorq::HyperCasual
