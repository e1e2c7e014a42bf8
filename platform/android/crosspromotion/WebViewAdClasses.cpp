// The desktop web-view ad classes: each class keeps its listener and its showing; a showing
// starts once both the show call and the listener have arrived, whichever comes first.
#include "android/crosspromotion/WebViewAdClasses.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "android/crosspromotion/WebViewAdSession.h"
#include "engine/async/MainThreadQueue.h"

namespace Android {
namespace {

// What one Java class holds between calls. Calls are handed to the main thread; reports read the
// listener from the Java-side thread.
struct ClassState {
  WebViewAdKind kind = WebViewAdKind::Interstitial;
  std::mutex mutex;
  std::shared_ptr<JavaObject> listener;
  std::shared_ptr<WebViewAdSession> pending;  // shown, waiting for its listener
  std::shared_ptr<WebViewAdSession> current;
};

void Report(const std::shared_ptr<JavaObject>& listener, const std::string& adId, const std::string& eventId, const std::string& data) {
  if (!listener) return;
  const JavaValue args[] = {adId, eventId, data};
  listener->Invoke("OnAdEventReceived", JavaArgs(args));
}

void StartIfReady(ClassState& state) {
  std::shared_ptr<WebViewAdSession> starting;
  std::shared_ptr<WebViewAdSession> replaced;
  {
    const std::lock_guard lock(state.mutex);
    if (!state.pending || !state.listener) return;
    starting = std::exchange(state.pending, nullptr);
    replaced = std::exchange(state.current, starting);
  }
  if (replaced) {
    replaced->Close();
    // A banner shown over another one tells the replaced one so.
    if (state.kind == WebViewAdKind::Banner) replaced->SendReport("override", "");
  }
  starting->Start();
}

JavaMethod ShowMethod(const std::shared_ptr<ClassState>& state) {
  return [state](JavaArgs args) -> JavaValue {
    std::string adId = Arg<std::string>(args, 0);
    std::string hostPage = Arg<std::string>(args, 1);
    std::string content = Arg<std::string>(args, 2);
    Engine::MainThreadQueue::Dispatch([state, adId = std::move(adId), hostPage = std::move(hostPage), content = std::move(content)] {
      // Reports go to the listener set at the time of the report.
      const std::weak_ptr<ClassState> weak = state;
      auto report = [weak, adId](const std::string& eventId, const std::string& data) {
        const auto owner = weak.lock();
        if (!owner) return;
        std::shared_ptr<JavaObject> to;
        {
          const std::lock_guard lock(owner->mutex);
          to = owner->listener;
        }
        Report(to, adId, eventId, data);
      };
      auto session = std::make_shared<WebViewAdSession>(state->kind, adId, hostPage, content, std::move(report));
      {
        const std::lock_guard lock(state->mutex);
        state->pending = std::move(session);
        // Interstitials and rewarded ads hand their listener over after the show call: the showing
        // waits for that one, not for the listener of an earlier ad.
        if (state->kind != WebViewAdKind::Banner) state->listener = nullptr;
      }
      StartIfReady(*state);
    });
    return {};
  };
}

JavaMethod SetListenerMethod(const std::shared_ptr<ClassState>& state) {
  return [state](JavaArgs args) -> JavaValue {
    auto listener = Arg<std::shared_ptr<JavaObject>>(args, 0);
    Engine::MainThreadQueue::Dispatch([state, listener = std::move(listener)] {
      {
        const std::lock_guard lock(state->mutex);
        state->listener = listener;
      }
      StartIfReady(*state);
    });
    return {};
  };
}

// HideBanner ("hidden") and UnloadBanner ("unloaded") of the banner on screen.
JavaMethod EndBannerMethod(const std::shared_ptr<ClassState>& state, std::string eventId, bool forget) {
  return [state, eventId = std::move(eventId), forget](JavaArgs) -> JavaValue {
    Engine::MainThreadQueue::Dispatch([state, eventId, forget] {
      std::shared_ptr<WebViewAdSession> banner;
      {
        const std::lock_guard lock(state->mutex);
        banner = forget ? std::exchange(state->current, nullptr) : state->current;
      }
      if (!banner) return;
      banner->Close();
      banner->SendReport(eventId, "");
    });
    return {};
  };
}

}  // namespace

void RegisterWebViewAdClasses(const std::function<void(JavaClassDefinition)>& add) {
  auto interstitialState = std::make_shared<ClassState>();
  interstitialState->kind = WebViewAdKind::Interstitial;
  JavaClassDefinition interstitial{std::string(kWebViewInterstitialClass)};
  interstitial.staticMethods["ShowInterstitial"] = ShowMethod(interstitialState);
  interstitial.staticMethods["SetAdEventListener"] = SetListenerMethod(interstitialState);
  add(std::move(interstitial));

  auto rewardedState = std::make_shared<ClassState>();
  rewardedState->kind = WebViewAdKind::Rewarded;
  JavaClassDefinition rewarded{std::string(kWebViewRewardedClass)};
  rewarded.staticMethods["ShowRewarded"] = ShowMethod(rewardedState);
  rewarded.staticMethods["SetAdEventListener"] = SetListenerMethod(rewardedState);
  add(std::move(rewarded));

  auto bannerState = std::make_shared<ClassState>();
  bannerState->kind = WebViewAdKind::Banner;
  JavaClassDefinition banner{std::string(kWebViewBannerClass)};
  banner.staticMethods["SetAdEventListener"] = SetListenerMethod(bannerState);
  banner.staticMethods["ShowBanner"] = ShowMethod(bannerState);
  banner.staticMethods["HideBanner"] = EndBannerMethod(bannerState, "hidden", false);
  banner.staticMethods["UnloadBanner"] = EndBannerMethod(bannerState, "unloaded", true);
  add(std::move(banner));
}

}  // namespace Android
