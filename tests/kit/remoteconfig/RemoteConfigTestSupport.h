// A scripted stand-in of the Java remote-configuration wrapper, registered under its Java name
// for bridge tests: it records the calls it gets and answers entries the test sets. The real
// wrapper is put back when the script goes.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "android/AndroidJava.h"
#include "android/appservices/RemoteConfigWrapper.h"

namespace RemoteConfigTest {

// Plays the Java side by hand for the bridge. The defined methods only record a line or store the
// listener, and none of them answers by itself; a test sends the answer with Tell, which invokes
// the stored listener and so needs setEngineProxyListener to have come first. The bridge reads the
// map through getConfigEntries as a Java list of key and value objects, built from entries.
// ScriptedWrapperClass hands this one object to callers of getInstance and gives the test access
// to it.
class ScriptedWrapper final : public Android::JavaObject {
 public:
  ScriptedWrapper() : JavaObject(Android::RemoteConfigWrapper::ClassName) {
    Define("setEngineProxyListener", [this](Android::JavaArgs args) -> Android::JavaValue {
      listener = Android::Arg<std::shared_ptr<Android::JavaObject>>(args, 0);
      Record("setEngineProxyListener");
      return {};
    });
    Define("initialize", [this](Android::JavaArgs args) -> Android::JavaValue {
      // The argument becomes part of the line, so 3600 is recorded as "initialize:3600" and a test
      // checks call and value together.
      Record("initialize:" + std::to_string(Android::Arg<std::int64_t>(args, 0)));
      return {};
    });
    Define("fetch", [this](Android::JavaArgs) -> Android::JavaValue {
      Record("fetch");
      return {};
    });
    Define("getConfigEntries", [this](Android::JavaArgs) -> Android::JavaValue {
      // The list gets its own copy, so a test may change entries afterwards without altering a
      // list already handed out.
      return std::shared_ptr<Android::JavaObject>(std::make_shared<List>(entries));
    });
  }

  // What the listener is told, as the Java side would.
  void Tell(const std::string& method) const { listener->Invoke(method, {}); }
  std::vector<std::string> Calls() {
    // Returns a copy made under the lock, so a test can compare it while another thread records.
    const std::lock_guard lock(mutex_);
    return calls_;
  }

  std::shared_ptr<Android::JavaObject> listener;
  std::vector<std::pair<std::string, std::string>> entries;

 private:
  class Entry final : public Android::JavaObject {
   public:
    Entry(std::string key, std::string value) : JavaObject("ConfigEntry") {
      // The lambdas hold their own copies of key and value, so an entry does not depend on the
      // list it came from.
      Define("key", [key](Android::JavaArgs) -> Android::JavaValue { return key; });
      Define("value", [value](Android::JavaArgs) -> Android::JavaValue { return value; });
    }
  };
  class List final : public Android::JavaObject {
   public:
    explicit List(std::vector<std::pair<std::string, std::string>> items) : JavaObject("java.util.ArrayList"), items_(std::move(items)) {
      Define("size", [this](Android::JavaArgs) -> Android::JavaValue { return static_cast<std::int32_t>(items_.size()); });
      Define("get", [this](Android::JavaArgs args) -> Android::JavaValue {
        // The index comes as a 32-bit Java int; at throws for one outside the list, negative ones
        // included, instead of reading past it.
        const auto& [key, value] = items_.at(static_cast<std::size_t>(Android::Arg<std::int32_t>(args, 0)));
        return std::shared_ptr<Android::JavaObject>(std::make_shared<Entry>(key, value));
      });
    }

   private:
    std::vector<std::pair<std::string, std::string>> items_;
  };

  void Record(std::string call) {
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Registers a scripted wrapper for its lifetime.
class ScriptedWrapperClass {
 public:
  ScriptedWrapperClass() : wrapper_(std::make_shared<ScriptedWrapper>()) {
    Android::JavaClassDefinition definition(Android::RemoteConfigWrapper::ClassName);
    // The lambda shares ownership, so the object lives as long as the registered definition, and
    // repeated getInstance calls return the same one.
    definition.staticMethods["getInstance"] = [wrapper = wrapper_](Android::JavaArgs) -> Android::JavaValue {
      return std::shared_ptr<Android::JavaObject>(wrapper);
    };
    Android::JavaClassRegistry::Register(std::move(definition));
  }
  // Registers the real definition under the same class name, which takes the place of the scripted
  // one.
  ~ScriptedWrapperClass() { Android::JavaClassRegistry::Register(Android::RemoteConfigWrapper::Definition()); }
  // A copy's destructor would put the real wrapper back while the other object still relied on the
  // script.
  ScriptedWrapperClass(const ScriptedWrapperClass&) = delete;
  ScriptedWrapperClass& operator=(const ScriptedWrapperClass&) = delete;

  ScriptedWrapper& operator*() const { return *wrapper_; }
  ScriptedWrapper* operator->() const { return wrapper_.get(); }

 private:
  std::shared_ptr<ScriptedWrapper> wrapper_;
};

}  // namespace RemoteConfigTest
