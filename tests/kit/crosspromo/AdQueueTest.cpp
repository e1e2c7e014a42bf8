// The ad queue's choice of the next ad (rotation, passed-over ads first once ready, filter and
// URL requirements), its feeding of the download manager, and the download manager's requests.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ManualDownloads.h"
#include "kit/crosspromo/AdQueue.h"
#include "kit/crosspromo/AssetsDownloadManager.h"

namespace CrossPromoTest {
namespace {

using Tamrel::CrossPromo::AdData;
using Tamrel::CrossPromo::AdFilterArgs;
using Tamrel::CrossPromo::AdQueue;
using Tamrel::CrossPromo::AssetsDownloadManager;

// Ties a real queue and a real download manager to a hand-driven download service, so a test
// decides when each file arrives. Some tests skip the downloads and set the local paths on the ads
// themselves.
class AdQueueTest : public ::testing::Test {
 protected:
  // Ads "A", "B", ... with a creative and, when `withHost`, a host page.
  void Fill(const std::string& names, bool withHost = true) {
    // One ad is made per character, so the position of a letter in the string is also the ad's
    // index in the queue.
    for (const char name : names) {
      auto ad = std::make_shared<AdData>();
      ad->internalIdentifier = std::string("app.") + name;
      ad->name = std::string(1, name);
      ad->remoteContentAssetUrl = std::string("content/") + name;
      if (withHost) ad->remoteHostAssetUrl = std::string("host/") + name;
      queue.Add(ad);
    }
  }
  // Gives null for a name that was not filled in. The callers here use the result directly, so
  // they must name an ad that exists.
  std::shared_ptr<AdData> Ad(char name) const {
    for (const auto& ad : queue.Ads())
      if (ad->name == std::string(1, name)) return ad;
    return nullptr;
  }
  // Makes an ad ready without involving the download manager. The host path is set only for an ad
  // that has a host URL, so an ad filled without one stays without a host page.
  void Downloaded(char name) {
    Ad(name)->SetLocalContentAssetUrl("/local/content");
    if (!Ad(name)->remoteHostAssetUrl.empty()) Ad(name)->SetLocalHostAssetUrl("/local/host");
  }
  // Turns "no ad" into "-", so that results can be compared and joined as plain strings.
  std::string Next(bool requireHost = true) {
    const auto ad = queue.GetNextReadyQueueElement(requireHost, true);
    return ad ? ad->name : "-";
  }

  // The filter below reads this set each time it runs, so a test can mark an app as installed
  // after the queue has been built and filled.
  std::set<std::string> installed;
  ManualDownloads downloads;
  // The order of these members matters: the manager uses downloads and the queue holds a pointer
  // to the manager. Members are destroyed in reverse, so the queue goes first and neither is left
  // pointing at a dead object.
  AssetsDownloadManager manager{[this] { return &downloads; }};
  AdQueue queue{"default", [this](const AdFilterArgs& args) { return !installed.contains(args.bundleId); }, &manager};
};

TEST_F(AdQueueTest, NothingReadyYieldsNothingAndRecordsNothing) {
  Fill("ABC");
  EXPECT_EQ(Next(), "-");
  EXPECT_FALSE(queue.IsAnyAdReady());
  // A search that finds nothing must leave no trace. Had A, B and C been noted as passed over,
  // they would later jump ahead of the normal rotation.
  EXPECT_TRUE(queue.NotReadyElements().empty());
  EXPECT_EQ(queue.CurrentAdIndex(), 0);
}

TEST_F(AdQueueTest, PassedOverAdComesFirstOnceReady) {
  Fill("ABC");
  Downloaded('B');
  EXPECT_EQ(Next(), "B");
  // The search started at index 0, found A not ready and settled on B. The index moves to 1, and 0
  // is remembered as passed over.
  EXPECT_EQ(queue.CurrentAdIndex(), 1);
  EXPECT_EQ(queue.NotReadyElements(), std::vector<std::int32_t>{0});
  EXPECT_EQ(Next(), "B");  // served again until something advances the queue
  Downloaded('A');
  EXPECT_EQ(Next(), "A");
  EXPECT_TRUE(queue.NotReadyElements().empty());
  // A came from the passed-over list, so the index still points at B and the rotation can carry on
  // from there.
  EXPECT_EQ(queue.CurrentAdIndex(), 1);
}

// Rotation over ready ads as impressions advance the queue.
TEST_F(AdQueueTest, AdvancingRotatesThroughReadyAdsAndWraps) {
  Fill("ABCD");
  for (const char name : std::string("ABD")) Downloaded(name);
  std::string served;
  // Seven rounds cover two full turns and the start of a third. Indices 0 and 1 are served, 2 is
  // skipped, 3 is served, and then the search wraps to 0. One letter is added per round, so a
  // repeated or lost turn would show in the string.
  for (int i = 0; i < 7; ++i) {
    served += Next();
    queue.Advance();
  }
  EXPECT_EQ(served, "ABDABDA");  // C is passed over, the rotation wraps at the end
}

struct RequirementCase {
  const char* name;
  bool withHost;
  bool installedA;
  bool requireHost;
  // The name of the ad to be served, or "-" when the rules leave none.
  std::string expected;
};

// Takes the filled queue from the fixture and the case from the parameter, so every case runs as a
// test of its own with fresh state.
class AdQueueRequirementTest : public AdQueueTest, public ::testing::WithParamInterface<RequirementCase> {};

TEST_P(AdQueueRequirementTest, ServesOnlyWhatTheRulesAllow) {
  const auto& c = GetParam();
  Fill("AB", c.withHost);
  if (c.installedA) installed.insert("app.A");
  // Both ads are made ready in every case, so only the filter and the host requirement can decide
  // the outcome. With no host URL and a required host, both ads fall out and the result is "-";
  // with A installed, the choice moves on to B.
  Downloaded('A');
  Downloaded('B');
  EXPECT_EQ(Next(c.requireHost), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, AdQueueRequirementTest,
                         ::testing::Values(RequirementCase{"HostRequiredAndPresent", true, false, true, "A"},
                                           RequirementCase{"HostRequiredButMissing", false, false, true, "-"},
                                           RequirementCase{"HostNotRequired", false, false, false, "A"},
                                           RequirementCase{"InstalledAppSkipped", true, true, true, "B"},
                                           RequirementCase{"InstalledAppSkippedWithoutHost", false, true, false, "B"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdQueueTest, AnInstalledAppIsNeverDownloaded) {
  Fill("AB");
  installed.insert("app.A");
  queue.StartDownloadingAssets(2);
  // A comes first in the queue, yet neither of its files is requested: the filter applies to
  // downloading as well as to serving.
  EXPECT_EQ(downloads.Started(), (std::vector<std::string>{"content/B", "host/B"}));
}

TEST_F(AdQueueTest, PrewarmHandsOverOneAdPerCallAndSkipsWaitingOnes) {
  struct Case {
    int slots;
    std::vector<std::string> started;
  };
  // Free slots: the first ad's files start at once, so the second call finds them running,
  // hands them over again and stops. No free slot: the second call passes over the waiting ad.
  for (const Case& c : {Case{3, {"content/A", "host/A"}}, Case{0, {}}}) {
    // Each case gets its own service, manager and queue, because the slot limit and the requests
    // already made would otherwise carry over.
    ManualDownloads local;
    AssetsDownloadManager localManager{[&local] { return &local; }};
    // With a limit of 0 nothing can start, so each request stays in the waiting list, where the
    // second call can come across it.
    localManager.SetMaximumActiveDownloads(c.slots);
    AdQueue local_queue{"default", [](const AdFilterArgs&) { return true; }, &localManager};
    for (const char name : std::string("ABC")) {
      auto ad = std::make_shared<AdData>();
      ad->name = std::string(1, name);
      ad->remoteContentAssetUrl = std::string("content/") + name;
      ad->remoteHostAssetUrl = std::string("host/") + name;
      local_queue.Add(ad);
    }
    local_queue.StartDownloadingAssets(2);
    EXPECT_EQ(local.Started(), c.started) << c.slots;
    // With three slots, A's files are already running and the second call stops there, so B is
    // never requested. With none, A is waiting and is passed over, so B joins the waiting list.
    const bool secondQueued = localManager.IsQueued("content/B");
    EXPECT_EQ(secondQueued, c.slots == 0) << c.slots;
  }
}

TEST_F(AdQueueTest, AFailedDownloadStopsFeedingAtThatAd) {
  Fill("AB");
  queue.StartDownloadingAssets(1);
  ASSERT_TRUE(downloads.Finish("content/A", false));
  ASSERT_TRUE(downloads.Finish("host/A", true));
  // Advancing gives the queue a chance to feed more files. The started list must still hold only
  // A's two, with nothing requested for B.
  queue.Advance();
  queue.Advance();
  EXPECT_EQ(downloads.Started(), (std::vector<std::string>{"content/A", "host/A"}));
  // The two files of an ad are independent: the host page is recorded although the creative
  // failed.
  EXPECT_EQ(Ad('A')->LocalHostAssetUrl(), "/local/host/A");
}

TEST(AssetsDownloadManager, StartsAtMostTheLimitAndTheNextWhenOneEnds) {
  // Both outcomes are tried because a failed download must free its slot just as a successful one
  // does; otherwise failures would slowly use up the limit.
  for (const bool success : {true, false}) {
    ManualDownloads downloads;
    AssetsDownloadManager manager{[&downloads] { return &downloads; }};
    std::vector<std::shared_ptr<AdData>> ads;
    for (int i = 0; i < 4; ++i) {
      ads.push_back(std::make_shared<AdData>());
      manager.QueueAssetDownload("file" + std::to_string(i), true, ads.back(), 2);
    }
    // No limit is set in this test, so this shows the default of three: file0 to file2 start and
    // file3 waits.
    EXPECT_EQ(downloads.Started(), (std::vector<std::string>{"file0", "file1", "file2"}));
    EXPECT_TRUE(manager.IsQueued("file3"));
    ASSERT_TRUE(downloads.Finish("file1", success));
    // The fourth start happens inside Finish, without a further call on the manager.
    EXPECT_EQ(downloads.Started().size(), 4u);
    EXPECT_FALSE(manager.IsQueued("file3"));
    // After a failure the path stays empty, so the ad does not count as having its creative.
    EXPECT_EQ(ads[1]->LocalContentAssetUrl(), success ? "/local/file1" : "");
  }
}

TEST(AssetsDownloadManager, RequestsAreSharedPerUrl) {
  ManualDownloads downloads;
  AssetsDownloadManager manager{[&downloads] { return &downloads; }};
  // With a single slot taken by "busy", both requests for "page" have to wait and can be merged.
  manager.SetMaximumActiveDownloads(1);
  const auto first = std::make_shared<AdData>();
  const auto waiting = std::make_shared<AdData>();
  const auto second = std::make_shared<AdData>();
  manager.QueueAssetDownload("busy", true, first, 2);
  manager.QueueAssetDownload("page", false, waiting, 2);
  manager.QueueAssetDownload("page", false, second, 2);
  EXPECT_EQ(manager.WaitingPriority("page"), 1.0f);  // a file wanted twice moves forward
  ASSERT_TRUE(downloads.Finish("busy", true));
  // Finishing "page" works only because the end of "busy" has started it.
  ASSERT_TRUE(downloads.Finish("page", true));
  // One download serves both ads that asked for it, and the started list at the end shows "page"
  // just once.
  EXPECT_EQ(waiting->LocalHostAssetUrl(), "/local/page");
  EXPECT_EQ(second->LocalHostAssetUrl(), "/local/page");

  // Downloaded before: the path at once, nothing started. Failed before: recorded, nothing started.
  const auto later = std::make_shared<AdData>();
  manager.QueueAssetDownload("page", false, later, 2);
  EXPECT_EQ(later->LocalHostAssetUrl(), "/local/page");
  manager.QueueAssetDownload("broken", true, later, 2);
  ASSERT_TRUE(downloads.Finish("broken", false));
  // A fresh ad asks for the failed file. No second "broken" may appear in the started list, so a
  // failure is not retried on request.
  manager.QueueAssetDownload("broken", true, std::make_shared<AdData>(), 2);
  EXPECT_EQ(downloads.Started(), (std::vector<std::string>{"busy", "page", "broken"}));
}

TEST(AssetsDownloadManager, WithoutAProviderEachStartTakesASlotForGood) {
  // With no download service there is nobody to report an end, so a slot once taken is not given
  // back. Of five requests, file0 to file2 take the three default slots, while file3 and file4
  // wait.
  AssetsDownloadManager manager{[] { return nullptr; }};
  for (int i = 0; i < 5; ++i) manager.QueueAssetDownload("file" + std::to_string(i), true, std::make_shared<AdData>(), 2);
  EXPECT_EQ(manager.ActiveDownloads(), 3);
  EXPECT_FALSE(manager.IsQueued("file2"));
  EXPECT_TRUE(manager.IsQueued("file3"));
}

TEST(AssetsDownloadManager, StoppingDropsWaitingRequestsAndLetsRunningOnesFinish) {
  ManualDownloads downloads;
  AssetsDownloadManager manager{[&downloads] { return &downloads; }};
  // Two of the seven requests run and five wait, so there is a waiting list for the stop to drop.
  manager.SetMaximumActiveDownloads(2);
  std::vector<std::shared_ptr<AdData>> ads;
  for (int i = 0; i < 7; ++i) {
    ads.push_back(std::make_shared<AdData>());
    manager.QueueAssetDownload("file" + std::to_string(i), true, ads.back(), 2);
  }
  manager.StopAllDownloads();
  // The end of a running file would normally start the next one. After the stop it still delivers
  // its path, but the started count below stays at two.
  ASSERT_TRUE(downloads.Finish("file0", true));
  ASSERT_TRUE(downloads.Finish("file1", true));
  EXPECT_EQ(ads[0]->LocalContentAssetUrl(), "/local/file0");
  EXPECT_EQ(ads[1]->LocalContentAssetUrl(), "/local/file1");
  EXPECT_EQ(downloads.Started().size(), 2u);
  EXPECT_EQ(manager.ActiveDownloads(), 0);
}

}  // namespace
}  // namespace CrossPromoTest

namespace CrossPromoTest {
namespace {

// Readers ask the queue for ads on several threads while downloads complete on others and
// impressions advance it: every served ad is ready, nothing is lost, and every ad ends served.
TEST(AdQueueThreads, ReadersDownloadsAndAdvancesRunTogether) {
  ManualDownloads downloads;
  AssetsDownloadManager manager{[&downloads] { return &downloads; }};
  manager.SetMaximumActiveDownloads(8);
  // App 3 is rejected throughout, so it must be neither served nor downloaded, which leaves 11 of
  // the 12 ads.
  AdQueue queue{"default", [](const AdFilterArgs& args) { return args.bundleId != "app.3"; }, &manager};
  constexpr int kAds = 12;
  for (int i = 0; i < kAds; ++i) {
    auto ad = std::make_shared<AdData>();
    ad->internalIdentifier = "app." + std::to_string(i);
    ad->name = std::to_string(i);
    ad->remoteContentAssetUrl = "content/" + std::to_string(i);
    ad->remoteHostAssetUrl = "host/" + std::to_string(i);
    queue.Add(ad);
  }
  queue.StartDownloadingAssets(2);

  std::atomic<bool> stop{false};
  // Guards the set of names only. The queue is called outside this lock so that the readers really
  // do overlap inside it.
  std::mutex servedMutex;
  std::set<std::string> served;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      while (!stop) {
        if (const auto ad = queue.GetNextReadyQueueElement(true, true)) {
          // Checked on the reader's thread while downloads are still arriving, so an ad handed out
          // before both its files are recorded would be caught.
          EXPECT_TRUE(ad->ContentAssetReady() && ad->HostAssetReady());
          const std::lock_guard lock(servedMutex);
          served.insert(ad->name);
        }
      }
    });
  }
  threads.emplace_back([&] {  // impressions on the Java side's thread
    while (!stop) {
      queue.Advance();
      std::this_thread::yield();
    }
  });
  // The downloads finish on this thread, in the order they were started.
  std::size_t finished = 0;
  // The limit on rounds turns a stalled queue into a failed count below instead of an endless
  // loop.
  for (int round = 0; round < 20000; ++round) {
    const auto started = downloads.Started();
    // The position is kept between rounds because advancing the queue starts more downloads. Each
    // round finishes only those added since the last one.
    for (; finished < started.size(); ++finished) ASSERT_TRUE(downloads.Finish(started[finished], true));
    queue.Advance();
    std::this_thread::yield();
    const std::lock_guard lock(servedMutex);
    // Stops as soon as 11 different ads have been seen. The lock is needed because the readers are
    // still inserting, and it is released at the end of each round.
    if (served.size() >= kAds - 1) break;
  }
  stop = true;
  // Once the threads are joined nobody else touches the set, so it can be read below without the
  // lock.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(served.size(), static_cast<std::size_t>(kAds - 1));
  EXPECT_FALSE(served.contains("3"));
  // Indices run from 0 to 11, so among them only ad 3 has a URL containing "/3". The same search
  // for "/1" would also hit 10 and 11.
  for (const auto& url : downloads.Started()) EXPECT_EQ(url.find("/3"), std::string::npos) << url;
}

}  // namespace
}  // namespace CrossPromoTest
