// Showing and closing a rewarded web view.
#include "kit/crosspromo/Rewarded.h"

#include "android/crosspromotion/WebViewAdClasses.h"
#include "kit/core/logger/Log.h"
#include "kit/crosspromo/AndroidCallbackHandler.h"
#include "kit/crosspromo/RewardedController.h"

namespace Tamrel::CrossPromo {

// Opens a rewarded web view on the Java side and, when it closes, passes the reward result on to
// the subscribers.
void Rewarded::Show() {
  // An error here ends the task, which logs it as unobserved.
  ShowAsync();
}

::Engine::Task<void> Rewarded::ShowAsync() {
  // CanBeUsed has reported the error by now, so a destroyed ad sends nothing to Java.
  if (!CanBeUsed()) co_return;
  const std::string content = BuildContent();
  Log::Info("[CP] Show rewarded with id " + Identifier() + ".\nHost asset " + LocalHostAssetUrl() + "\nContents:" + content);
  const ::Android::AndroidJavaClass java(::Android::kWebViewRewardedClass);
  java.CallStatic("ShowRewarded", Identifier(), LocalHostAssetUrl(), content);
  auto listener = std::make_shared<AndroidCallbackHandler>(&RewardedController::HandleAdEvent);
  KeepListener(listener);
  java.CallStatic("SetAdEventListener", listener);
}

void Rewarded::HideWithResult(bool grantReward) {
  MarkDestroyed();
  // Stored before either event is raised, so a handler that reads GrantReward() gets the final
  // result.
  grantReward_.store(grantReward);
  hiddenWithResult_(grantReward);
  RaiseHidden();
}

}  // namespace Tamrel::CrossPromo
