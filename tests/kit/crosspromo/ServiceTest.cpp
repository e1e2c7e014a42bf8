// The service's offering of clicks and impressions to its targets (priority order, errors,
// declines), its ad unit lookups, and the routing of rewarded and banner Java events.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CrossPromoTestSupport.h"
#include "android/JavaRuntime.h"
#include "kit/crosspromo/Banner.h"
#include "kit/crosspromo/BannerController.h"
#include "kit/crosspromo/LocalAdFilter.h"
#include "kit/crosspromo/Rewarded.h"
#include "kit/crosspromo/RewardedController.h"
#include "kit/crosspromo/quib/QuibWaterfallSource.h"

namespace CrossPromoTest {
namespace {

using Tamrel::CrossPromo::AdUnit;
using Tamrel::CrossPromo::CrossPromoService;
using Tamrel::CrossPromo::DisplayedAdInfo;

// What a scripted target does when it is offered something. Handles makes Run return true,
// Declines makes it return false, and Throws makes it raise an error after the call has been
// recorded.
enum class Answer { Handles, Declines, Throws };

// What the recording targets of a test do and what they were asked.
struct TargetScript {
  // Guards calls only. targets is read without the lock, so it has to be filled before the service
  // starts and left alone while targets may be asked.
  std::mutex mutex;
  std::vector<std::pair<std::int32_t, Answer>> targets;  // by registration slot
  std::vector<std::string> calls;
  void Call(const std::string& what) {
    const std::lock_guard lock(mutex);
    calls.push_back(what);
  }
};
// One script is shared by the whole process, because the targets are registered by type and have
// no constructor argument through which a test could pass its own. It outlives each case, so SetUp
// has to reset it.
TargetScript& Script() {
  static TargetScript script;
  return script;
}

// The slot is a template parameter so that each slot is a type of its own, which can be registered
// under its own name and finds its entry in the script by index.
template <int Slot>
class RecordingTarget final : public Tamrel::CrossPromo::IClickTarget, public Tamrel::CrossPromo::IImpressionTarget {
 public:
  // Reads the script unchecked, so a slot may be registered only if the case has an entry for it.
  std::int32_t Priority() const override { return Script().targets[Slot].first; }
  void Initialize() override {}
  void Deinitialize() override {}
  Engine::Task<bool> ExecuteClick(AdUnit, DisplayedAdInfo info) override { return Run("click", info); }
  Engine::Task<bool> ExecuteImpression(AdUnit, DisplayedAdInfo info) override { return Run("impression", info); }

 private:
  // Records the call before it answers, so a target that throws still appears among those asked.
  // The co_return makes this a coroutine, so the error goes to the task's promise. The recorded
  // text is, for example, "click 80 com.other".
  Engine::Task<bool> Run(const std::string& what, const DisplayedAdInfo& info) {
    Script().Call(what + " " + std::to_string(Priority()) + " " + info.promotedAppId);
    if (Script().targets[Slot].second == Answer::Throws) throw std::runtime_error("target " + std::to_string(Slot) + " broke");
    co_return Script().targets[Slot].second == Answer::Handles;
  }
};

// One table row. The position of an entry in targets is its slot, so the order of that list is the
// order of registration, while asked holds the order expected from the service.
struct OfferCase {
  const char* name;
  std::vector<std::pair<std::int32_t, Answer>> targets;
  std::vector<std::string> asked;  // priorities in the order asked
  // Only the presence of these warnings is checked; further ones in the log do not fail the case.
  std::vector<std::string> warnings;
};

class OfferTest : public CrossPromoFixture, public ::testing::WithParamInterface<OfferCase> {
 protected:
  // The script is filled before the targets are registered, because Register compares its slot
  // with the number of entries.
  void SetUp() override {
    CrossPromoFixture::SetUp();
    Script().targets = GetParam().targets;
    Script().calls.clear();
    // Other click targets that are already registered could take an offer before the recording
    // ones are asked, so they are removed first. The interface's own entry is kept.
    for (const auto& type : Tamrel::Utility::ReflectionUtility::GetImplementers(Tamrel::CrossPromo::IClickTarget::FullName))
      if (!type->isInterface) Tamrel::Utility::ReflectionUtility::Unregister(type->fullName);
    // A second pass is needed for types that implement only the impression interface, which the
    // first pass does not find.
    for (const auto& type : Tamrel::Utility::ReflectionUtility::GetImplementers(Tamrel::CrossPromo::IImpressionTarget::FullName))
      if (!type->isInterface) Tamrel::Utility::ReflectionUtility::Unregister(type->fullName);
    Register<0>();
    Register<1>();
    Register<2>();
  }
  template <int Slot>
  void Register() {
    // A case with two entries registers slots 0 and 1 only. Without this check slot 2 would be
    // asked for its priority and read past the end of targets.
    if (Slot >= static_cast<int>(Script().targets.size())) return;
    // Both interface names are given so that the same type is found for clicks and for
    // impressions.
    Tamrel::Utility::ReflectionUtility::RegisterClass<RecordingTarget<Slot>>(Tamrel::Utility::TypeInfo::Of(
        "Test.CrossPromo.Target" + std::to_string(Slot),
        {std::string(Tamrel::CrossPromo::IClickTarget::FullName), std::string(Tamrel::CrossPromo::IImpressionTarget::FullName)}));
  }
};

TEST_P(OfferTest, ClicksAndImpressionsGoToTargetsByPriority) {
  const auto& c = GetParam();
  auto* service = StartCore();
  ASSERT_NE(service, nullptr);
  DisplayedAdInfo info;
  info.promotedAppId = "com.other";
  info.placementIdentifier = "default";
  // The click is run to its end before the impression starts, so the recorded calls of the two
  // cannot mix.
  const auto click = service->ExecuteClickAsync(AdUnit::Interstitial, info);
  const auto clicked = [&click] { return click.IsCompleted(); };
  ASSERT_TRUE(RunUntil(clicked));
  // An error in a target must not reach the caller, so the task ends without a fault even where a
  // target throws.
  EXPECT_FALSE(click.IsFaulted());
  // The impression is not awaited here; the frames below give its work time to finish before the
  // calls are compared.
  service->ExecuteImpression(AdUnit::Interstitial, info);
  for (int i = 0; i < 5; ++i) Frame();

  // With asked {"80", "-1000"} this builds click 80, click -1000, impression 80, impression -1000,
  // each followed by the app id.
  std::vector<std::string> expected;
  for (const auto& what : {"click", "impression"})
    for (const auto& priority : c.asked) expected.push_back(std::string(what) + " " + priority + " com.other");
  EXPECT_EQ(Script().calls, expected);
  for (const auto& warning : c.warnings) EXPECT_TRUE(logs->Contains(Engine::LogType::Warning, warning)) << warning;
}

// The first case registers -1000 before 80 yet expects 80 first, so registration order cannot pass
// for priority order. In the second, 10 handles the offer and neither 0 nor -10 is asked. The
// number in "target 0 broke" is the slot, not the priority.
INSTANTIATE_TEST_SUITE_P(
    Targets, OfferTest,
    ::testing::Values(
        OfferCase{"FirstDeclinesSecondHandles", {{-1000, Answer::Handles}, {80, Answer::Declines}}, {"80", "-1000"}, {}},
        OfferCase{"HighestHandlesAlone", {{0, Answer::Declines}, {10, Answer::Handles}, {-10, Answer::Handles}}, {"10"}, {}},
        OfferCase{"AnErrorMovesOn", {{5, Answer::Throws}, {1, Answer::Handles}}, {"5", "1"},
                  {"[cp] Error when processing click.\ntarget 0 broke", "[cp] Error when processing impression.\ntarget 0 broke"}},
        OfferCase{"AllDecline", {{5, Answer::Declines}, {3, Answer::Throws}}, {"5", "3"},
                  {"[cp] Could not find suitable target for invoking click!", "[cp] Could not find suitable target for impression!"}}),
    [](const auto& info) { return std::string(info.param.name); });

class ServiceTest : public CrossPromoFixture {};

TEST_F(ServiceTest, AdUnitsOutsideTheEnumerationAreOutOfRange) {
  auto* service = StartCore();
  ASSERT_NE(service, nullptr);
  // The cast yields a value that names no ad unit, which both lookups must reject.
  const auto bad = static_cast<AdUnit>(7);
  EXPECT_THROW(service->GetAdUnitController(bad), Tamrel::ArgumentOutOfRangeException);
  EXPECT_THROW(service->GetAdUnitConfiguration(bad), Tamrel::ArgumentOutOfRangeException);
  EXPECT_THROW(CrossPromoService::ConvertTypeToAdUnit<int>(), Tamrel::ArgumentException);
  EXPECT_EQ(CrossPromoService::ConvertTypeToAdUnit<Tamrel::CrossPromo::Banner>(), AdUnit::Banner);
  EXPECT_EQ(service->GetAdUnitConfiguration(AdUnit::EmbeddedSquare).adsDownloadedInAdvance, 2);
  EXPECT_EQ(service->GetAdUnitConfiguration(AdUnit::Interstitial).defaultPlacementIdentifier, "default");
  EXPECT_EQ(service->AssetsDownloadManager().MaximumActiveDownloads(), 3);
  EXPECT_THROW(service->GetAdUnitController(AdUnit::Interstitial)->AdvanceQueue(""), Tamrel::ArgumentException);
}

TEST_F(ServiceTest, AServiceNotStartedHasNoAds) {
  // Built directly instead of through StartCore, so it has no configuration. Asking for an ad then
  // yields null or false, while asking for the configuration itself throws.
  CrossPromoService service;
  EXPECT_FALSE(service.IsInitialized());
  EXPECT_EQ(service.GetAd(AdUnit::Interstitial), nullptr);
  EXPECT_FALSE(service.IsAdAvailable(AdUnit::Rewarded));
  EXPECT_EQ(service.GetAd<Tamrel::CrossPromo::Banner>(), nullptr);
  EXPECT_THROW(service.GetAdUnitConfiguration(AdUnit::Banner), Tamrel::InvalidOperationException);
  EXPECT_TRUE(logs->Contains(Engine::LogType::Warning, "[CP] No Interstitial ad: the cross-promotion service has no configuration."));
}

TEST_F(ServiceTest, InstalledAppsAreFilteredThroughThePackageManager) {
  SetDevice([](Android::DeviceProfile& device) { device.installedPackages = {"com.vantorq.tinyfarm"}; });
  Tamrel::CrossPromo::LocalAdFilter filter;
  for (const auto& [bundle, allowed] : std::vector<std::pair<std::string, bool>>{
           {"com.vantorq.tinyfarm", false}, {"com.vantorq.stackrush", true}, {"", true}}) {
    Tamrel::CrossPromo::AdFilterArgs args;
    args.bundleId = bundle;
    EXPECT_EQ(filter.CanShowAd(args), allowed) << bundle;
  }
}

// Rewarded and banner events as the Java side sends them, routed by their controllers.
struct RoutedCase {
  // One row of events, given as pairs of event id and data, and of what the ad must raise in
  // return, in order.
  const char* name;
  AdUnit unit;
  std::vector<std::pair<std::string, std::string>> events;
  std::vector<std::string> raised;
  const char* message;
};

class RoutedEventTest : public CrossPromoFixture, public ::testing::WithParamInterface<RoutedCase> {};

TEST_P(RoutedEventTest, ReachTheAd) {
  const auto& c = GetParam();
  auto* service = StartCore();
  ASSERT_NE(service, nullptr);
  const auto available = [&] { return service->IsAdAvailable(c.unit); };
  ASSERT_TRUE(RunUntil(available));
  const auto ad = std::dynamic_pointer_cast<Tamrel::CrossPromo::WebViewAd>(service->GetAd(c.unit));
  ASSERT_NE(ad, nullptr);
  // The handlers run on the thread that raises the event, so the list is locked there and again
  // for the final comparison.
  std::mutex mutex;
  std::vector<std::string> raised;
  const auto add = [&](const std::string& what) {
    const std::lock_guard lock(mutex);
    raised.push_back(what);
  };
  // The handlers are attached before any event is posted, and they refer to locals of this test.
  ad->Shown() += [&] { add("Shown"); };
  ad->Hidden() += [&] { add("Hidden"); };
  ad->ShowFailed() += [&] { add("ShowFailed"); };
  if (auto rewarded = std::dynamic_pointer_cast<Tamrel::CrossPromo::Rewarded>(ad)) {
    rewarded->HiddenWithResult() += [&](bool reward) { add(reward ? "Reward(true)" : "Reward(false)"); };
  }
  // Set after the last event was handed over. The posted job uses this test's locals by reference,
  // so the test waits for it.
  std::atomic<bool> sent{false};
  Android::JavaThread::Post([&] {
    for (const auto& [eventId, data] : c.events) {
      if (c.unit == AdUnit::Rewarded) {
        Tamrel::CrossPromo::RewardedController::HandleAdEvent(ad->Identifier(), eventId, data);
      } else {
        Tamrel::CrossPromo::BannerController::HandleAdEvent(ad->Identifier(), eventId, data);
      }
    }
    sent = true;
  });
  const auto done = [&] { return sent.load(); };
  ASSERT_TRUE(RunUntil(done));
  // A shown ad's impression request ends before the test does.
  const std::size_t impressions = std::count(c.raised.begin(), c.raised.end(), "Shown");
  // Waits for at least the expected number, then runs 30 more frames and compares exactly, so a
  // surplus request is caught too.
  const auto settled = [this, impressions] { return Inspect("events").size() >= impressions; };
  EXPECT_TRUE(RunUntil(settled));
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(Inspect("events").size(), impressions);
  // The override event destroys the ad, yet the shown event that follows it is still expected to
  // raise Shown.
  if (std::string_view(c.name) == "BannerOverride") {
    EXPECT_TRUE(ad->IsDestroyed());
  }
  const std::lock_guard lock(mutex);
  EXPECT_EQ(raised, c.raised);
  // An empty message means the log is not checked.
  if (*c.message) {
    EXPECT_TRUE(logs->Contains(c.message)) << c.message;
  }
}

// In RewardedHiddenTwice the first event uses the ad up, so the second raises nothing and is only
// logged. A banner's hidden event is logged but raises no Hidden. Some expected texts stop before
// the ad's id, which differs from the table's fixed text.
INSTANTIATE_TEST_SUITE_P(
    Events, RoutedEventTest,
    ::testing::Values(
        RoutedCase{"RewardedOnAdHiddenTrue", AdUnit::Rewarded, {{"OnAdHidden", "true"}}, {"Reward(true)", "Hidden"}, ""},
        RoutedCase{"RewardedHiddenEmpty", AdUnit::Rewarded, {{"hidden", ""}}, {"Reward(false)", "Hidden"}, ""},
        RoutedCase{"RewardedHiddenTwice", AdUnit::Rewarded, {{"hidden", "true"}, {"hidden", "true"}}, {"Reward(true)", "Hidden"},
                   "Received a 'hidden' event for rewarded which is no longer available."},
        RoutedCase{"RewardedUnknown", AdUnit::Rewarded, {{"", "x"}}, {}, "[CP] Unrecognized ad event  for rewarded with id "},
        RoutedCase{"BannerShownThenHidden", AdUnit::Banner, {{"shown", "true"}, {"hidden", ""}}, {"Shown"}, "[CP] Banner hidden."},
        RoutedCase{"BannerOverride", AdUnit::Banner, {{"override", ""}, {"shown", "true"}}, {"Shown"},
                   "[CP] You've shown another banner w/o properly destroying previous banner."},
        RoutedCase{"BannerUnknown", AdUnit::Banner, {{"resized", "1"}}, {}, "[CP] Unrecognized ad event resized for banner with id "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace CrossPromoTest
