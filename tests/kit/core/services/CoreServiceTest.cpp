// The guarded entry points of the asynchronous service base.
#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "engine/log/Debug.h"

namespace {

TEST(AsyncCoreServiceTest, GuardedEntryPoints) {
  ::Engine::ScopedLogCapture capture;
  ServicesTest::AsyncTestService service("T.Async", true, true);
  std::vector<std::string> events;
  service.WillInitialize() += [&] { events.push_back("will"); };
  service.InitializationSucceeded() += [&] { events.push_back("succeeded"); };
  service.Deinitialized() += [&] { events.push_back("deinitialized"); };

  // Not initialized: a teardown warns and reports Deinitialized at once.
  service.Deinitialize();
  EXPECT_TRUE(capture->Contains(::Engine::LogType::Warning,
                                "Cannot deinitialize service of type 'T.Async'. It is not initialized."));
  EXPECT_EQ(events, std::vector<std::string>{"deinitialized"});

  // Drops the teardown event, so the final comparison covers only the two Initialize calls.
  events.clear();
  service.Initialize();
  // Initialize only begins the start of this service; the flag turns true when Complete reports
  // the result.
  EXPECT_FALSE(service.IsInitialized());
  service.Complete();
  EXPECT_TRUE(service.IsInitialized());
  // The repeated call must raise no event: the list below still holds one "will" and one
  // "succeeded", both from the first start.
  service.Initialize();
  EXPECT_TRUE(capture->Contains(::Engine::LogType::Warning,
                                "Cannot initialize service of type 'T.Async'. It's already initialized."));
  EXPECT_EQ(events, (std::vector<std::string>{"will", "succeeded"}));
}

}  // namespace
