// android.os.Bundle: named typed values (putString, putInt, putLong, putFloat, putDouble,
// putBoolean) that Java methods take as one argument. Keeps the order of first insertion;
// putting a name again replaces its value and type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "android/JavaRuntime.h"

namespace Android {

inline constexpr std::string_view kBundleClass = "android.os.Bundle";

class Bundle final : public JavaObject {
 public:
  struct Entry {
    std::string key;
    JavaValue value;
    std::string type;  // "string", "int", "long", "float", "double" or "boolean"
  };

  Bundle();
  const std::vector<Entry>& Entries() const { return entries_; }
  // {"key": value, ...} and {"key": "type", ...}.
  nlohmann::ordered_json ValuesJson() const;
  nlohmann::ordered_json TypesJson() const;

 private:
  void Put(std::string key, JavaValue value, std::string type);
  const Entry* Find(std::string_view key) const;

  std::vector<Entry> entries_;
};

// A Java value as JSON: null, flag, number or text; objects and arrays as their class or null.
nlohmann::ordered_json ToJson(const JavaValue& value);

void RegisterBundleClass(const std::function<void(JavaClassDefinition)>& add);

}  // namespace Android
