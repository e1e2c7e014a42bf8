// Showing and hiding an interstitial web view.
#include "kit/crosspromo/Interstitial.h"

#include "android/crosspromotion/WebViewAdClasses.h"
#include "kit/core/logger/Log.h"
#include "kit/crosspromo/AndroidCallbackHandler.h"
#include "kit/crosspromo/InterstitialController.h"

namespace Tamrel::CrossPromo {

void Interstitial::Show() {
  // An error here ends the task, which logs it as unobserved.
  ShowAsync();
}

::Engine::Task<void> Interstitial::ShowAsync() {
  if (!CanBeUsed()) co_return;
  const std::string content = BuildContent();
  Log::Info("[CP] Show interstitial with id " + Identifier() + ".\nHost asset " + LocalHostAssetUrl() + "\nContents:" + content);
  const ::Android::AndroidJavaClass java(::Android::kWebViewInterstitialClass);
  java.CallStatic("ShowInterstitial", Identifier(), LocalHostAssetUrl(), content);
  auto listener = std::make_shared<AndroidCallbackHandler>(&InterstitialController::HandleAdEvent);
  KeepListener(listener);
  java.CallStatic("SetAdEventListener", listener);
}

void Interstitial::Hide() {
  RaiseHidden();
  MarkDestroyed();
}

}  // namespace Tamrel::CrossPromo
