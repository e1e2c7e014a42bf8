// The class registry: classes that configuration may name, found by full dotted or former name and
// created with no arguments. Each library registers its classes explicitly from one function.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/services/ServiceDeclarations.h"

namespace Tamrel::Utility {

// Common root of every class the registry can create, so a created object can be asked
// which interfaces it implements.
class ReflectedObject {
 public:
  virtual ~ReflectedObject() = default;
};

struct TypeInfo {
  static TypeInfo Of(std::string fullName, std::vector<std::string> interfaces = {}) {
    TypeInfo info;
    info.fullName = std::move(fullName);
    info.interfaces = std::move(interfaces);
    return info;
  }

  std::string fullName;
  // Every interface the class implements or the interface extends, directly or not.
  std::vector<std::string> interfaces;
  bool isInterface = false;
  bool isAbstract = false;
  TypeDeclarations declarations;
  // Empty for interfaces and abstract classes.
  std::function<std::unique_ptr<ReflectedObject>()> factory;

  bool Implements(std::string_view name) const;
  // True when an object of this type is a `name`.
  bool IsA(std::string_view name) const { return fullName == name || Implements(name); }
};

using TypePtr = std::shared_ptr<const TypeInfo>;

class ReflectionUtility {
 public:
  // Adds a type, or replaces the one with the same full name (keeping its place in the order).
  static TypePtr Register(TypeInfo info);
  template <class T>
  static TypePtr RegisterClass(TypeInfo info) {
    static_assert(std::is_base_of_v<ReflectedObject, T>);
    info.factory = [] { return std::unique_ptr<ReflectedObject>(std::make_unique<T>()); };
    return Register(std::move(info));
  }
  static TypePtr RegisterInterface(TypeInfo info) {
    info.isInterface = true;
    info.isAbstract = true;
    return Register(std::move(info));
  }
  static void Unregister(std::string_view fullName);
  // Forgets every registration (tests build their own set).
  static void Clear();

  // The type by full name (an assembly qualification after a comma is ignored), else by a
  // former name; null when nothing matches.
  static TypePtr GetType(std::string_view name);
  // A new object of the named class; null when the name resolves to nothing creatable.
  static std::unique_ptr<ReflectedObject> CreateInstance(std::string_view name);
  // The same when the object is a T; null (and nothing kept) otherwise.
  template <class T>
  static std::unique_ptr<T> CreateInstanceAs(std::string_view name) {
    auto object = CreateInstance(name);
    if (dynamic_cast<T*>(object.get()) == nullptr) return nullptr;
    return std::unique_ptr<T>(dynamic_cast<T*>(object.release()));
  }
  // Registered types (classes and interfaces) that are a `interfaceName`, in registration order.
  static std::vector<TypePtr> GetImplementers(std::string_view interfaceName);
  static std::vector<TypePtr> AllTypes();

 private:
  static std::mutex mutex_;
  static std::vector<TypePtr> types_;
};

}  // namespace Tamrel::Utility
