// The Java-side web-view ad classes of the cross-promotion kit and their listener interface:
// show, hide and unload calls by ad identifier, reports through the listener's
// OnAdEventReceived(adId, eventId, data) on the Java-side thread.
#pragma once

#include <functional>
#include <string_view>

#include "android/JavaRuntime.h"

namespace Android {

inline constexpr std::string_view kWebViewInterstitialClass = "com.vantorq.crosspromotion.WebViewInterstitial";
inline constexpr std::string_view kWebViewRewardedClass = "com.vantorq.crosspromotion.WebViewRewarded";
inline constexpr std::string_view kWebViewBannerClass = "com.vantorq.crosspromotion.WebViewBanner";
inline constexpr std::string_view kWebViewAdEventListener = "com.vantorq.crosspromotion.WebViewAdEventListener";

void RegisterWebViewAdClasses(const std::function<void(JavaClassDefinition)>& add);

}  // namespace Android
