// A culture (language and region) for case conversions, named as a locale ("en-US", "tr-TR").
#pragma once

#include <string>
#include <utility>

namespace Tamrel::Utility {

class CultureInfo {
 public:
  explicit CultureInfo(std::string name) : name_(std::move(name)) {}
  // The process's current culture (the default locale).
  static CultureInfo CurrentCulture();
  // Language-neutral rules.
  static CultureInfo InvariantCulture() { return CultureInfo(""); }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace Tamrel::Utility
