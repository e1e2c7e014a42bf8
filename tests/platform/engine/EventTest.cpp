// Events: delegate equality, removal of the last equal entry, raising over a snapshot.
#include <gtest/gtest.h>

#include <thread>

#include "EngineTestSupport.h"

namespace {

using Log = std::vector<std::string>;

struct Listener {
  Log* log;
  std::string name;
  void OnValue(int v) { log->push_back(name + ":" + std::to_string(v)); }
  void Other(int v) { log->push_back(name + " other:" + std::to_string(v)); }
};

Log* freeLog = nullptr;
void FreeHandler(int v) { freeLog->push_back("free:" + std::to_string(v)); }

TEST(Event, TypicalUseCallsSubscribersInOrder) {
  Log log;
  freeLog = &log;
  Listener a{&log, "a"};
  Engine::Event<int> changed;
  changed(0);  // no subscribers: nothing happens
  changed += Engine::Delegate<int>(&a, &Listener::OnValue);
  changed += FreeHandler;
  auto token = changed += [&log](int v) { log.push_back("lambda:" + std::to_string(v)); };
  changed(1);
  EXPECT_EQ(log, (Log{"a:1", "free:1", "lambda:1"}));
  changed -= token;
  changed -= FreeHandler;
  changed -= Engine::Delegate<int>(&a, &Listener::OnValue);
  EXPECT_FALSE(changed.HasSubscribers());
}

TEST(Event, RemovingADoubledSubscriptionTakesTheLastOne) {
  Log log;
  Listener a{&log, "a"};
  Listener b{&log, "b"};
  Engine::Event<int> e;
  e += Engine::Delegate<int>(&a, &Listener::OnValue);
  e += Engine::Delegate<int>(&b, &Listener::OnValue);
  e += Engine::Delegate<int>(&a, &Listener::OnValue);
  e -= Engine::Delegate<int>(&a, &Listener::OnValue);
  e(7);
  EXPECT_EQ(log, (Log{"a:7", "b:7"}));
  // Same object, other method; other object, same method: neither is equal.
  e -= Engine::Delegate<int>(&a, &Listener::Other);
  e -= Engine::Delegate<int>(&b, &Listener::Other);
  EXPECT_EQ(e.Count(), 2u);
}

TEST(Event, ALambdaIsRemovedOnlyThroughItsToken) {
  int calls = 0;
  auto handler = [&calls](int) { ++calls; };
  Engine::Event<int> e;
  auto token = e += handler;
  e -= Engine::Delegate<int>(handler);  // a new delegate of the same lambda is another subscription
  e(1);
  EXPECT_EQ(calls, 1);
  e -= token;
  e(1);
  EXPECT_EQ(calls, 1);
}

TEST(Event, ChangesDuringARaiseApplyFromTheNextRaise) {
  Log log;
  Engine::Event<> e;
  Engine::Delegate<> second;
  e += [&] {
    log.push_back("first");
    e -= second;
    e += [&log] { log.push_back("added"); };
  };
  second = e += [&] { log.push_back("second"); };
  e();
  EXPECT_EQ(log, (Log{"first", "second"}));
  log.clear();
  e();
  EXPECT_EQ(log, (Log{"first", "added"}));
}

TEST(Event, HandlersOfDestroyedObjectsAreSkipped) {
  EngineTest::TempFolder folder;
  Engine::Runtime runtime(EngineTest::TestOptions(folder.path()));
  struct Receiver : Engine::Component {
    int* calls = nullptr;
    void OnPing() { ++*calls; }
  };
  int calls = 0;
  auto* r = Engine::GameObject::Create("r")->AddComponent<Receiver>();
  r->calls = &calls;
  Engine::Event<> ping;
  ping += Engine::Delegate<>(r, &Receiver::OnPing);
  ping();
  Engine::Object::DestroyImmediate(r->gameObject());
  ping();
  EXPECT_EQ(calls, 1);
}

TEST(Event, SubscribingAndRaisingFromSeveralThreads) {
  Engine::Event<int> e;
  std::atomic<int> total{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto token = e += [&total](int v) { total += v; };
        e(1);
        e -= token;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(e.Count(), 0u);
  EXPECT_GE(total.load(), 800);
}

}  // namespace
