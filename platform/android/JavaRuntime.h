// The "Java side" of the bridge: values that cross it, Java objects, the registry of classes by
// their Java names, and the Java-side thread on which listeners (proxies) are called back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Android {

class JavaObject;

// A Java byte[]: a reference, so a callee that fills it is seen by the caller.
using JavaByteArray = std::shared_ptr<std::vector<std::int8_t>>;
// A Java value: null, boolean, int, long, float, double, String, object or byte[].
using JavaValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string,
                               std::shared_ptr<JavaObject>, JavaByteArray>;
using JavaArgs = std::span<const JavaValue>;
using JavaMethod = std::function<JavaValue(JavaArgs)>;

// A Java exception thrown across the bridge; `JavaClassName()` names the Java exception type
// ("java.lang.ClassNotFoundException", "java.lang.NoSuchMethodError", ...).
class AndroidJavaException : public std::runtime_error {
 public:
  AndroidJavaException(std::string javaClassName, const std::string& message)
      : std::runtime_error(javaClassName + ": " + message), javaClassName_(std::move(javaClassName)) {}
  const std::string& JavaClassName() const noexcept { return javaClassName_; }

 private:
  std::string javaClassName_;
};

// An object living on the Java side. Subclasses define their methods by name in their
// constructor; a method decides itself which argument lists it accepts (its overloads).
class JavaObject {
 public:
  explicit JavaObject(std::string className) : className_(std::move(className)) {}
  virtual ~JavaObject() = default;
  JavaObject(const JavaObject&) = delete;
  JavaObject& operator=(const JavaObject&) = delete;

  const std::string& ClassName() const { return className_; }
  // Throws java.lang.NoSuchMethodError for a method the class does not have.
  virtual JavaValue Invoke(std::string_view method, JavaArgs args);

 protected:
  void Define(std::string method, JavaMethod body) { methods_.insert_or_assign(std::move(method), std::move(body)); }

 private:
  std::string className_;
  std::map<std::string, JavaMethod, std::less<>> methods_;
};

// A class as the registry knows it: how to construct it, its static methods and fields.
struct JavaClassDefinition {
  explicit JavaClassDefinition(std::string className) : name(std::move(className)) {}

  std::string name;
  std::function<std::shared_ptr<JavaObject>(JavaArgs)> construct;  // absent: no public constructor
  std::map<std::string, JavaMethod, std::less<>> staticMethods;
  std::map<std::string, std::function<JavaValue()>, std::less<>> staticFields;
};

// Classes by their Java names. The standard classes (java.net.URL, java.io readers, the
// engine's player class) are present from the first use; tests add recording classes.
class JavaClassRegistry {
 public:
  // Adds the class, replacing one of the same name.
  static void Register(JavaClassDefinition definition);
  static void Unregister(std::string_view name);
  // The class, or null.
  static std::shared_ptr<const JavaClassDefinition> Find(std::string_view name);
};

// The Java side's thread: listener calls from Java code arrive here, one at a time, in order.
class JavaThread {
 public:
  // Runs `work` on the Java-side thread. An exception from it is logged as an uncaught one.
  static void Post(std::function<void()> work);
  static bool IsCurrent();
};

// Helpers for method bodies: the argument at `index` as T; java.lang.IllegalArgumentException
// when it is missing or of another type (int widens to long, float and double).
template <class T>
T Arg(JavaArgs args, std::size_t index) {
  if (index >= args.size()) throw AndroidJavaException("java.lang.IllegalArgumentException", "missing argument " + std::to_string(index));
  const JavaValue& v = args[index];
  if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> || std::is_same_v<T, float>) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return static_cast<T>(*i);
  }
  if constexpr (std::is_same_v<T, double>) {
    if (const auto* f = std::get_if<float>(&v)) return *f;
  }
  if (const auto* value = std::get_if<T>(&v)) return *value;
  throw AndroidJavaException("java.lang.IllegalArgumentException", "argument " + std::to_string(index) + " has another type");
}

}  // namespace Android
