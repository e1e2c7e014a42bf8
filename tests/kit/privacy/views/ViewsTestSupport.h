// Test support for the consent views: a running engine with the kit's main-thread queue, the
// views registered, localization and metadata services with known texts and links, and
// recording stand-ins for the two Java classes that are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "android/AndroidJava.h"
#include "android/privacy/PrivacyClasses.h"
#include "kit/core/config/Config.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/utility/ThreadUtility.h"
#include "kit/privacy/ConsentTypes.h"
#include "kit/privacy/views/KitPrivacyViewRegistration.h"
#include "kit/privacy/views/ViewServices.h"

namespace ViewsTest {

using Tamrel::Privacy::ConsentState;
using Tamrel::Privacy::ConsentStatus;
using Tamrel::Privacy::ConsentType;

inline constexpr const char* kPrivacyUrl = "https://pub.example/privacy";
inline constexpr const char* kTermsUrl = "https://pub.example/terms";
// Appended directly to either address, so those must not have a query of their own.
inline constexpr const char* kMobile = "?layout=mobile";

// Every key reads as "<key>!", so a test sees which key gave a text.
class KeyEcho final : public Tamrel::Privacy::ILocalizedStrings {
 public:
  // Records the key before answering, so Asked gives the lookups in call order, repeats included.
  std::string GetString(std::string_view key) const override {
    const std::lock_guard lock(mutex_);
    asked_.emplace_back(key);
    return std::string(key) + "!";
  }
  std::vector<std::string> Asked() const {
    const std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  // Mutable because GetString is const in the interface, yet has to lock and record.
  mutable std::mutex mutex_;
  mutable std::vector<std::string> asked_;
};

// Reports itself as initialized from the start, so no test has to call Initialize. The overloads
// without an argument give the address without the mobile layout.
class FixedMetadata final : public Tamrel::Metadata::IApplicationMetadataService {
 public:
  bool IsInitialized() const override { return true; }
  void Initialize() override {}
  void Deinitialize() override {}
  std::string FullTypeName() const override { return "Test.FixedMetadata"; }
  std::string StoreApplicationIdentifier() const override { return "com.vantorq.copter"; }
  std::string GetPrivacyPolicyUrl() const override { return GetPrivacyPolicyUrl(false); }
  std::string GetPrivacyPolicyUrl(bool mobile) const override { return std::string(kPrivacyUrl) + (mobile ? kMobile : ""); }
  std::string GetTermsOfServiceUrl() const override { return GetTermsOfServiceUrl(false); }
  std::string GetTermsOfServiceUrl(bool mobile) const override { return std::string(kTermsUrl) + (mobile ? kMobile : ""); }
};

// The configuration from JSON text.
inline std::shared_ptr<Tamrel::Config::Config> ConfigFrom(std::string_view json) {
  auto config = std::make_shared<Tamrel::Config::Config>();
  // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void. Bad
  // JSON marks the test as failed and the config is still returned.
  EXPECT_TRUE(Tamrel::JsonParser::TryParseJsonIntoPropertyTree(json, *config));
  return config;
}

// Posts a marker and waits for it, which relies on the Java thread running its posts in order:
// once the marker has run, so has the work posted before it.
inline bool DrainJavaThread() {
  // Shared with the posted task, so the promise still exists if the wait gives up first and the
  // task runs later.
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  Android::JavaThread::Post([done] { done->set_value(); });
  // A stuck Java thread yields false after 30 seconds instead of hanging the test run.
  return future.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

// What the recording Java classes saw.
struct JavaJournal {
  // Guards the three lists, since Java-side code may run on another thread than the test.
  std::mutex mutex;
  std::vector<std::string> requests;                  // requestDisplay's JSON
  // Filled together with requests under one lock, so the same index gives a request and its
  // listener.
  std::vector<std::shared_ptr<Android::JavaObject>> listeners;
  std::vector<std::vector<Android::JavaValue>> popupCalls;  // static calls: name first, then arguments
};

// Views made from Services hold plain pointers to this fixture's strings and metadata, so they
// must not outlive it; as locals of the test body they are gone before the fixture is.
class ViewFixture : public EngineTest::EngineFixture {
 protected:
  ViewFixture() {
    // Makes the thread that runs the test the kit's main thread, the one on which Pump runs the
    // queued callbacks.
    Tamrel::Utility::ThreadUtility::SetMainThreadId();
    Tamrel::RegisterKitPrivacyViewClasses();
  }
  // Registers the desktop classes again, over the recording ones or in place of those a test has
  // unregistered.
  ~ViewFixture() override { Android::RegisterPrivacyClasses(Android::JavaClassRegistry::Register); }

  // Without arguments the views get no configuration and no localization, which is the case for
  // default settings and plain texts.
  Tamrel::Privacy::ViewServices Services(std::shared_ptr<Tamrel::Config::Config> config = nullptr, bool localized = false) {
    Tamrel::Privacy::ViewServices services;
    services.config = std::move(config);
    services.localization = localized ? &strings : nullptr;
    services.metadata = &metadata;
    return services;
  }

  // Replaces the desktop classes by ones that only record.
  void RecordJava() {
    Android::JavaClassDefinition screen("com.tamrel.privacy.ConsentScreen");
    // Captures the shared pointer by value and not the fixture, so a definition still in the
    // registry does not refer to a destroyed object. Each call makes a new Screen, and the records
    // stay in one journal.
    screen.staticMethods["getInstance"] = [journal = journal](Android::JavaArgs) -> Android::JavaValue {
      struct Screen final : Android::JavaObject {
        explicit Screen(std::shared_ptr<JavaJournal> journal) : JavaObject("com.tamrel.privacy.ConsentScreen") {
          Define("requestDisplay", [journal](Android::JavaArgs args) -> Android::JavaValue {
            const std::lock_guard lock(journal->mutex);
            journal->requests.push_back(Android::Arg<std::string>(args, 0));
            journal->listeners.push_back(Android::Arg<std::shared_ptr<Android::JavaObject>>(args, 1));
            // Returns without calling the listener; the showing stays open until the test calls
            // Respond.
            return {};
          });
        }
      };
      return std::shared_ptr<Android::JavaObject>(std::make_shared<Screen>(journal));
    };
    Android::JavaClassRegistry::Register(std::move(screen));
    Android::JavaClassDefinition popup("com.vantorq.privacy.PrivacyPopup");
    for (const char* name : {"ConfigureTosAndPrivacyPolicyPopup", "ShowTosAndPrivacyPolicyPopup"}) {
      // The name is captured by value because the loop variable changes before the method is
      // called.
      popup.staticMethods[name] = [journal = journal, name](Android::JavaArgs args) -> Android::JavaValue {
        // A configure call with true is stored as the method name followed by true, so one
        // comparison covers the method and its arguments.
        std::vector<Android::JavaValue> call{std::string(name)};
        call.insert(call.end(), args.begin(), args.end());
        const std::lock_guard lock(journal->mutex);
        journal->popupCalls.push_back(std::move(call));
        return {};
      };
    }
    Android::JavaClassRegistry::Register(std::move(popup));
  }

  // The consent screen's listener answers as the Java side does, on its own thread; the answer
  // reaches the view through the kit's main-thread queue.
  void Respond(const std::string& responseJson, std::size_t request = 0) {
    std::shared_ptr<Android::JavaObject> listener;
    {
      const std::lock_guard lock(journal->mutex);
      // A fatal failure here leaves Respond but not the calling test, so callers still check for
      // completion themselves.
      ASSERT_LT(request, journal->listeners.size());
      // Copied under the lock and called after its release, so the journal is free while the
      // listener runs.
      listener = journal->listeners[request];
    }
    Android::JavaThread::Post([listener, responseJson] {
      const Android::JavaValue argument = responseJson;
      listener->Invoke("ConsentUpdated", Android::JavaArgs(&argument, 1));
    });
    // The listener must have queued its answer before Pump runs the queue, otherwise the showing
    // would stay pending.
    ASSERT_TRUE(DrainJavaThread());
    Pump();
  }

  // The engine frame comes first, so callbacks queued during it run in the same call.
  void Pump(float dt = kFrame) {
    Frame(dt);
    Tamrel::Utility::ThreadUtility::InvokeAwaitingCallbacks();
  }
  // Frames until `done` holds, letting the Java side work in between; false when it never did.
  template <class F>
  bool PumpUntil(F&& done, float dt = 0.25f) {
    // The condition is tested before each frame, so nothing is pumped if it already holds. At the
    // default step the limit is 400 × 0.25 = 100 seconds of frame time.
    for (int i = 0; i < 400 && !done(); ++i) {
      Pump(dt);
      DrainJavaThread();
      // Runs what the Java side queued during the drain, so the next test of the condition sees it
      // without another frame.
      Tamrel::Utility::ThreadUtility::InvokeAwaitingCallbacks();
    }
    return done();
  }

  std::string Request(std::size_t index = 0) {
    const std::lock_guard lock(journal->mutex);
    // An index past the end gives an empty string, which a caller's JSON parse then rejects.
    return index < journal->requests.size() ? journal->requests[index] : std::string();
  }

  KeyEcho strings;
  FixedMetadata metadata;
  // Shared with the recording classes' closures, which may outlive the fixture in the registry.
  std::shared_ptr<JavaJournal> journal = std::make_shared<JavaJournal>();
};

}  // namespace ViewsTest
