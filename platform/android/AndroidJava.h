// The engine's Java bridge: call Java classes and objects by name with typed arguments and
// results, read static fields, and implement Java interfaces with proxies.
//
//   Android::AndroidJavaClass player(Android::kEnginePlayerClass);
//   auto activity = player.GetStatic<Android::AndroidJavaObject>("currentActivity");
//   Android::AndroidJavaObject url("java.net.URL", path);
//   auto stream = url.Call<Android::AndroidJavaObject>("openStream");
//   int n = stream.Call<int>("available");
//   std::optional<std::string> line = reader.Call<std::optional<std::string>>("readLine");  // null
//
// Unknown classes, methods and failures on the Java side throw AndroidJavaException. Proxies
// are owned by std::shared_ptr; Java code calls them back on the Java-side thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "android/JavaRuntime.h"

namespace Android {

// The engine's Java player class; its static field "currentActivity" is the running activity.
inline constexpr std::string_view kEnginePlayerClass = "com.vantorq.engine.EnginePlayer";

class AndroidJavaObject;
class AndroidJavaProxy;

namespace detail {
JavaValue ToJava(bool value);
JavaValue ToJava(int value);
JavaValue ToJava(long value);
JavaValue ToJava(long long value);
JavaValue ToJava(float value);
JavaValue ToJava(double value);
JavaValue ToJava(const char* value);
JavaValue ToJava(std::string_view value);
JavaValue ToJava(const std::string& value);
JavaValue ToJava(std::nullptr_t);
JavaValue ToJava(const JavaByteArray& value);
JavaValue ToJava(const AndroidJavaObject& value);
JavaValue ToJava(const std::shared_ptr<AndroidJavaProxy>& value);
template <class P>
  requires std::is_base_of_v<AndroidJavaProxy, P>
JavaValue ToJava(const std::shared_ptr<P>& value) {
  return ToJava(std::static_pointer_cast<AndroidJavaProxy>(value));
}

[[noreturn]] void ThrowResultType(std::string_view method);

template <class R>
R FromJava(JavaValue value, std::string_view method);
}  // namespace detail

class AndroidJavaObject {
 public:
  AndroidJavaObject() = default;  // null
  explicit AndroidJavaObject(std::shared_ptr<JavaObject> object) : object_(std::move(object)) {}
  // Constructs an instance of the class; java.lang.ClassNotFoundException for an unknown one.
  template <class... A>
  explicit AndroidJavaObject(std::string_view className, const A&... args)
      : object_(Construct(className, {detail::ToJava(args)...})) {}

  template <class R = void, class... A>
  R Call(std::string_view method, const A&... args) const {
    return detail::FromJava<R>(Invoke(method, {detail::ToJava(args)...}), method);
  }

  bool IsNull() const { return !object_; }
  explicit operator bool() const { return !IsNull(); }
  // Releases the reference; later calls throw java.lang.NullPointerException.
  void Dispose() { object_.reset(); }
  const std::shared_ptr<JavaObject>& Raw() const { return object_; }
  std::string ClassName() const { return object_ ? object_->ClassName() : std::string(); }

 private:
  static std::shared_ptr<JavaObject> Construct(std::string_view className, std::vector<JavaValue> args);
  JavaValue Invoke(std::string_view method, std::vector<JavaValue> args) const;
  std::shared_ptr<JavaObject> object_;
};

class AndroidJavaClass {
 public:
  // java.lang.ClassNotFoundException for an unknown class.
  explicit AndroidJavaClass(std::string_view className);

  template <class R = void, class... A>
  R CallStatic(std::string_view method, const A&... args) const {
    return detail::FromJava<R>(InvokeStatic(method, {detail::ToJava(args)...}), method);
  }
  // java.lang.NoSuchFieldError for an unknown field.
  template <class R>
  R GetStatic(std::string_view field) const {
    return detail::FromJava<R>(ReadStatic(field), field);
  }

  const std::string& ClassName() const { return name_; }
  void Dispose() { class_.reset(); }

 private:
  JavaValue InvokeStatic(std::string_view method, std::vector<JavaValue> args) const;
  JavaValue ReadStatic(std::string_view field) const;
  std::string name_;
  std::shared_ptr<const JavaClassDefinition> class_;
};

// Implements a Java interface: Java code calls Invoke, on the Java-side thread.
class AndroidJavaProxy : public std::enable_shared_from_this<AndroidJavaProxy> {
 public:
  explicit AndroidJavaProxy(std::string javaInterface) : javaInterface_(std::move(javaInterface)) {}
  virtual ~AndroidJavaProxy() = default;
  AndroidJavaProxy(const AndroidJavaProxy&) = delete;
  AndroidJavaProxy& operator=(const AndroidJavaProxy&) = delete;

  const std::string& javaInterface() const { return javaInterface_; }
  // One call of an interface method; the default has none (java.lang.NoSuchMethodError).
  virtual JavaValue Invoke(const std::string& methodName, JavaArgs args);
  // The object that stands for this proxy on the Java side. It holds the proxy weakly: calls
  // after the proxy is gone do nothing and return null.
  std::shared_ptr<JavaObject> JavaSide();

 private:
  std::string javaInterface_;
  std::once_flag javaSideOnce_;
  std::shared_ptr<JavaObject> javaSide_;
};

namespace detail {
template <class R>
R FromJava(JavaValue value, std::string_view method) {
  if constexpr (std::is_void_v<R>) {
    (void)value;
    (void)method;
  } else if constexpr (std::is_same_v<R, AndroidJavaObject>) {
    if (std::holds_alternative<std::monostate>(value)) return AndroidJavaObject();
    if (auto* object = std::get_if<std::shared_ptr<JavaObject>>(&value)) return AndroidJavaObject(std::move(*object));
    ThrowResultType(method);
  } else if constexpr (std::is_same_v<R, std::optional<std::string>>) {
    if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
    if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
    ThrowResultType(method);
  } else if constexpr (std::is_same_v<R, std::string>) {
    if (std::holds_alternative<std::monostate>(value)) return std::string();
    if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
    ThrowResultType(method);
  } else if constexpr (std::is_same_v<R, JavaByteArray>) {
    if (std::holds_alternative<std::monostate>(value)) return nullptr;
    if (auto* bytes = std::get_if<JavaByteArray>(&value)) return std::move(*bytes);
    ThrowResultType(method);
  } else if constexpr (std::is_same_v<R, JavaValue>) {
    return value;
  } else {
    static_assert(std::is_arithmetic_v<R>, "unsupported result type");
    if constexpr (std::is_same_v<R, bool>) {
      if (auto* b = std::get_if<bool>(&value)) return *b;
    } else if constexpr (std::is_integral_v<R>) {
      if (auto* i = std::get_if<std::int32_t>(&value)) return static_cast<R>(*i);
      if constexpr (sizeof(R) >= 8) {
        if (auto* l = std::get_if<std::int64_t>(&value)) return static_cast<R>(*l);
      }
    } else {
      if (auto* f = std::get_if<float>(&value)) return static_cast<R>(*f);
      if (auto* d = std::get_if<double>(&value)) return static_cast<R>(*d);
      if (auto* i = std::get_if<std::int32_t>(&value)) return static_cast<R>(*i);
    }
    ThrowResultType(method);
  }
}
}  // namespace detail

}  // namespace Android
