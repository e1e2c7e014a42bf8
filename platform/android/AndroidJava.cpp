// The bridge's wrappers: argument conversion, calls by name and the proxies' Java side.
#include "android/AndroidJava.h"

namespace Android {
namespace detail {

// Turns C++ arguments into Java values, finds classes in the registry and calls their
// constructors, static methods, field getters and object methods directly, without switching
// threads. The call templates convert arguments with ToJava, pass them to Construct, Invoke or
// InvokeStatic here, and turn results back with FromJava. A wrapper holds a shared reference until
// Dispose drops it; Java calls made after that throw. A proxy works the other way round: JavaSide
// hands out an object whose calls end in the proxy's own Invoke.
JavaValue ToJava(bool value) { return value; }
JavaValue ToJava(int value) { return static_cast<std::int32_t>(value); }
// A C++ long becomes a 64-bit Java long even where it has 32 bits, so a method body that asks for
// Arg<std::int32_t> refuses it.
JavaValue ToJava(long value) { return static_cast<std::int64_t>(value); }
JavaValue ToJava(long long value) { return static_cast<std::int64_t>(value); }
JavaValue ToJava(float value) { return value; }
JavaValue ToJava(double value) { return value; }
// String literals land here. Without this overload they would pick the bool one, because pointer
// to bool is a standard conversion and beats the one to std::string_view.
JavaValue ToJava(const char* value) { return value ? JavaValue(std::string(value)) : JavaValue(); }
JavaValue ToJava(std::string_view value) { return std::string(value); }
JavaValue ToJava(const std::string& value) { return value; }
JavaValue ToJava(std::nullptr_t) { return {}; }
JavaValue ToJava(const JavaByteArray& value) { return value ? JavaValue(value) : JavaValue(); }
JavaValue ToJava(const AndroidJavaObject& value) { return value.Raw() ? JavaValue(value.Raw()) : JavaValue(); }
JavaValue ToJava(const std::shared_ptr<AndroidJavaProxy>& value) { return value ? JavaValue(value->JavaSide()) : JavaValue(); }

// Reached when FromJava finds no accepted alternative: Call<int> on a 64-bit result ends here,
// while a 64-bit R accepts a 32-bit result. GetStatic passes the field name as `method`.
void ThrowResultType(std::string_view method) {
  throw AndroidJavaException("java.lang.ClassCastException", "the result of " + std::string(method) + " has another type");
}

}  // namespace detail

namespace {

std::shared_ptr<const JavaClassDefinition> FindOrThrow(std::string_view className) {
  auto found = JavaClassRegistry::Find(className);
  if (!found) throw AndroidJavaException("java.lang.ClassNotFoundException", std::string(className));
  return found;
}

// The Java side of a proxy: forwards interface calls to the proxy while it lives.
class ProxyObject final : public JavaObject {
 public:
  ProxyObject(const std::string& javaInterface, std::weak_ptr<AndroidJavaProxy> proxy)
      : JavaObject(javaInterface), proxy_(std::move(proxy)) {}
  JavaValue Invoke(std::string_view method, JavaArgs args) override {
    // The locked pointer keeps the proxy alive until its Invoke returns, even if the last outside
    // owner lets go meanwhile.
    const auto proxy = proxy_.lock();
    if (!proxy) return {};
    return proxy->Invoke(std::string(method), args);
  }

 private:
  std::weak_ptr<AndroidJavaProxy> proxy_;
};

}  // namespace

std::shared_ptr<JavaObject> AndroidJavaObject::Construct(std::string_view className, std::vector<JavaValue> args) {
  const auto definition = FindOrThrow(className);
  if (!definition->construct) {
    throw AndroidJavaException("java.lang.NoSuchMethodError", "no public constructor in " + std::string(className));
  }
  auto object = definition->construct(args);
  // A null from the constructor is turned into an exception, so a wrapper built by class name is
  // not null at the start.
  if (!object) throw AndroidJavaException("java.lang.NullPointerException", "constructor of " + std::string(className));
  return object;
}

JavaValue AndroidJavaObject::Invoke(std::string_view method, std::vector<JavaValue> args) const {
  if (!object_) throw AndroidJavaException("java.lang.NullPointerException", "call of " + std::string(method) + " on null");
  return object_->Invoke(method, args);
}

// The name is stored apart from the definition, so ClassName() still works after Dispose.
AndroidJavaClass::AndroidJavaClass(std::string_view className) : name_(className), class_(FindOrThrow(className)) {}

JavaValue AndroidJavaClass::InvokeStatic(std::string_view method, std::vector<JavaValue> args) const {
  if (!class_) throw AndroidJavaException("java.lang.NullPointerException", "call of " + std::string(method) + " on a released class");
  const auto found = class_->staticMethods.find(method);
  if (found == class_->staticMethods.end()) {
    throw AndroidJavaException("java.lang.NoSuchMethodError", "no static method " + std::string(method) + " in " + name_);
  }
  return found->second(args);
}

JavaValue AndroidJavaClass::ReadStatic(std::string_view field) const {
  if (!class_) throw AndroidJavaException("java.lang.NullPointerException", "field " + std::string(field) + " of a released class");
  const auto found = class_->staticFields.find(field);
  if (found == class_->staticFields.end()) {
    throw AndroidJavaException("java.lang.NoSuchFieldError", "no static field " + std::string(field) + " in " + name_);
  }
  // The getter runs on every read, so the value is the current one and not a copy from an earlier
  // read.
  return found->second();
}

JavaValue AndroidJavaProxy::Invoke(const std::string& methodName, JavaArgs) {
  throw AndroidJavaException("java.lang.NoSuchMethodError", "no method " + methodName + " in proxy of " + javaInterface_);
}

std::shared_ptr<JavaObject> AndroidJavaProxy::JavaSide() {
  // The proxy must already be owned by a std::shared_ptr at the first call, so not in its
  // constructor: weak_from_this() would be empty, and since the object is made only once, it would
  // answer null from then on. The proxy owns its Java side, which points back weakly, so there is
  // no ownership cycle.
  std::call_once(javaSideOnce_, [this] { javaSide_ = std::make_shared<ProxyObject>(javaInterface_, weak_from_this()); });
  return javaSide_;
}

}  // namespace Android
