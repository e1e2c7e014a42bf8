// Showing, hiding and unloading a banner web view.
#include "kit/crosspromo/Banner.h"

#include "android/crosspromotion/WebViewAdClasses.h"
#include "engine/log/Milestones.h"
#include "kit/core/logger/Log.h"
#include "kit/crosspromo/AndroidCallbackHandler.h"
#include "kit/crosspromo/BannerController.h"

namespace Tamrel::CrossPromo {

// Drives the banner's Java web view through static calls on one Java class. Show registers a
// listener that leads to BannerController::HandleAdEvent, then passes the identifier, host page
// and content. Java reports back by that identifier, and the controller finds the ad again from
// it. Destroy marks the ad before asking Java to unload it.
void Banner::Show() {
  if (!CanBeUsed()) return;
  const std::string content = BuildContent();
  Log::Info("[CP] Show banner with id " + Identifier() + ".\nHost asset " + LocalHostAssetUrl() + "\nContents:" + content);
  const ::Android::AndroidJavaClass java(::Android::kWebViewBannerClass);
  // Banners set their listener before showing.
  auto listener = std::make_shared<AndroidCallbackHandler>(&BannerController::HandleAdEvent);
  KeepListener(listener);
  java.CallStatic("SetAdEventListener", listener);
  java.CallStatic("ShowBanner", Identifier(), LocalHostAssetUrl(), content);
}

void Banner::Hide() {
  Log::Info("[CP] Hide banner");
  ::Engine::Milestones::Write("crosspromo", "Banner hidden: " + CurrentlyDisplayedAdInfo().promotedAppId);
  ::Android::AndroidJavaClass(::Android::kWebViewBannerClass).CallStatic("HideBanner");
  // Raised here because HandleAdEvent only logs the Java "hidden" event; raising it there as well
  // would report one Hide twice.
  RaiseHidden();
}

void Banner::Destroy() {
  MarkDestroyed();
  ::Android::AndroidJavaClass(::Android::kWebViewBannerClass).CallStatic("UnloadBanner");
}

}  // namespace Tamrel::CrossPromo
