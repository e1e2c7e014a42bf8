// android.os.Bundle of the Java-bridge stand-in.
#include "android/Bundle.h"

#include <cmath>

namespace Android {

// Stores named values with their Java type names in a vector, and offers them to Java callers
// through methods defined by name in the constructor. A call reaches JavaObject::Invoke, which
// runs the matching lambda; the put methods check their arguments with Arg and end in Put. C++
// code reads the same entries through Entries, ValuesJson and TypesJson. The lambdas capture
// `this`, which stays valid because Java objects cannot be copied. Nothing here locks.
Bundle::Bundle() : JavaObject(std::string(kBundleClass)) {
  Define("putString", [this](JavaArgs args) -> JavaValue {
    const auto key = Arg<std::string>(args, 0);
    if (args.size() < 2) throw AndroidJavaException("java.lang.IllegalArgumentException", "putString needs a value");
    // A null text is a legal value and is stored as null under the type "string"; Arg<std::string>
    // would throw on it.
    if (std::holds_alternative<std::monostate>(args[1])) {
      Put(key, {}, "string");
    } else {
      Put(key, Arg<std::string>(args, 1), "string");
    }
    return {};
  });
  Define("putInt", [this](JavaArgs args) -> JavaValue {
    Put(Arg<std::string>(args, 0), Arg<std::int32_t>(args, 1), "int");
    return {};
  });
  Define("putLong", [this](JavaArgs args) -> JavaValue {
    // An int argument is accepted and widened, yet the entry's type is "long", after the method
    // called.
    Put(Arg<std::string>(args, 0), Arg<std::int64_t>(args, 1), "long");
    return {};
  });
  Define("putFloat", [this](JavaArgs args) -> JavaValue {
    // Takes a float or an int; a double throws, because Arg does not narrow.
    Put(Arg<std::string>(args, 0), Arg<float>(args, 1), "float");
    return {};
  });
  Define("putDouble", [this](JavaArgs args) -> JavaValue {
    Put(Arg<std::string>(args, 0), Arg<double>(args, 1), "double");
    return {};
  });
  Define("putBoolean", [this](JavaArgs args) -> JavaValue {
    Put(Arg<std::string>(args, 0), Arg<bool>(args, 1), "boolean");
    return {};
  });
  // Tells a key holding null from a missing key; "get" returns null for both.
  Define("containsKey", [this](JavaArgs args) -> JavaValue { return Find(Arg<std::string>(args, 0)) != nullptr; });
  Define("size", [this](JavaArgs) -> JavaValue { return static_cast<std::int32_t>(entries_.size()); });
  Define("get", [this](JavaArgs args) -> JavaValue {
    const Entry* entry = Find(Arg<std::string>(args, 0));
    return entry ? entry->value : JavaValue{};
  });
}

nlohmann::ordered_json Bundle::ValuesJson() const {
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const auto& entry : entries_) values[entry.key] = ToJson(entry.value);
  return values;
}

nlohmann::ordered_json Bundle::TypesJson() const {
  nlohmann::ordered_json types = nlohmann::ordered_json::object();
  for (const auto& entry : entries_) types[entry.key] = entry.type;
  return types;
}

// Replaces in place, so the position stays: putInt a, putInt b, then putString a leaves the order
// a, b with a now a "string". Keys therefore stay unique, and the JSON objects have one member per
// entry.
void Bundle::Put(std::string key, JavaValue value, std::string type) {
  for (auto& entry : entries_) {
    if (entry.key == key) {
      entry.value = std::move(value);
      entry.type = std::move(type);
      return;
    }
  }
  entries_.push_back({std::move(key), std::move(value), std::move(type)});
}

// The pointer refers into the vector, so it must not be kept across a Put, which may reallocate.
const Bundle::Entry* Bundle::Find(std::string_view key) const {
  for (const auto& entry : entries_)
    if (entry.key == key) return &entry;
  return nullptr;
}

nlohmann::ordered_json ToJson(const JavaValue& value) {
  return std::visit(
      [](const auto& v) -> nlohmann::ordered_json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_floating_point_v<T>) {
          if (!std::isfinite(v)) return nullptr;  // JSON has no NaN or infinity
          // Widening is exact, so digits beyond float precision show up: 0.1f becomes about
          // 0.1000000015.
          return static_cast<double>(v);
        } else if constexpr (std::is_same_v<T, std::shared_ptr<JavaObject>>) {
          return v ? nlohmann::ordered_json(v->ClassName()) : nlohmann::ordered_json(nullptr);
        } else if constexpr (std::is_same_v<T, JavaByteArray>) {
          // Only the length is given, not the content: three bytes become "byte[3]".
          return v ? nlohmann::ordered_json("byte[" + std::to_string(v->size()) + "]") : nlohmann::ordered_json(nullptr);
        } else {
          return v;
        }
      },
      value);
}

void RegisterBundleClass(const std::function<void(JavaClassDefinition)>& add) {
  JavaClassDefinition bundle{std::string(kBundleClass)};
  // Constructor arguments are ignored; a new bundle starts empty whatever is passed.
  bundle.construct = [](JavaArgs) -> std::shared_ptr<JavaObject> { return std::make_shared<Bundle>(); };
  add(std::move(bundle));
}

}  // namespace Android
