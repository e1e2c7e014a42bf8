// The class registry, the dependency sort and the diagnostics policy.
#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "kit/core/Exceptions.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/services/DependencyGraph.h"
#include "kit/core/services/Diagnostics.h"
#include "kit/core/services/KitCoreRegistration.h"
#include "kit/core/services/ReflectionUtility.h"
#include "ServicesTestSupport.h"

namespace {

using Tamrel::Utility::DependencyGraph;
using Tamrel::Utility::ReflectionUtility;

// The registry is reached through static calls, so what one test registers would still be there
// for the next. Clearing it on both sides gives each test an empty registry and leaves nothing
// behind for other suites in the same program.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ReflectionUtility::Clear(); }
  void TearDown() override { ReflectionUtility::Clear(); }
};

TEST_F(RegistryTest, ResolvesFullFormerAndQualifiedNamesOnly) {
  auto info = Tamrel::Utility::TypeInfo::Of("Tests.Renamed", {std::string(Tamrel::ServiceNames::ICoreService)});
  // Two former names are declared so that the cases below show the lookup considers the whole list
  // and not just its first entry.
  info.declarations.formerlyKnownAs = {{"Tests.OldName"}, {"Tests.OlderName"}};
  // The created object calls itself "x" rather than the registered name. That does no harm here,
  // because the test looks only at whether an instance came back.
  info.factory = [] { return std::unique_ptr<Tamrel::Utility::ReflectedObject>(std::make_unique<ServicesTest::SyncTestService>("x")); };
  ReflectionUtility::Register(std::move(info));

  struct Case {
    const char* name;
    bool found;
  };
  // In the assembly-qualified case the text from the comma on must not prevent the match.
  // "Renamed" fails because the last part of a dotted name is not enough, and the empty name is
  // answered with null instead of an exception.
  for (const Case& c : {Case{"Tests.Renamed", true}, Case{"Tests.OldName", true}, Case{"Tests.OlderName", true},
                        Case{"Tests.Renamed, Tests.Assembly, Version=1.0", true}, Case{"Tests.Missing", false},
                        Case{"", false}, Case{"Renamed", false}}) {
    SCOPED_TRACE(c.name);
    const auto type = ReflectionUtility::GetType(c.name);
    EXPECT_EQ(type != nullptr, c.found);
    if (type) {
      // A former name leads to the one current entry, so the type reports its present name
      // whichever alias was used.
      EXPECT_EQ(type->fullName, "Tests.Renamed");
    }
    // Creation has to agree with the lookup for every case, including a null result for unknown
    // names.
    EXPECT_EQ(ReflectionUtility::CreateInstance(c.name) != nullptr, c.found);
  }
}

TEST_F(RegistryTest, KitClassesResolveAndListImplementersInRegistrationOrder) {
  Tamrel::RegisterKitCoreClasses();
  EXPECT_EQ(ReflectionUtility::GetType("Tamrel.Engine.ComponentHost")->fullName, "Tamrel.Engine.ComponentHostService");
  for (const char* absent : {"Tamrel.Data.DataService", "Tamrel.UI.UIService", "Tamrel.States.StateService"})
    EXPECT_EQ(ReflectionUtility::GetType(absent), nullptr) << absent;
  std::vector<std::string> hosts;
  for (const auto& t : ReflectionUtility::GetImplementers(Tamrel::ServiceNames::IComponentHostService)) hosts.push_back(t->fullName);
  // Exact equality also shows that the interface asked about is not listed among its own
  // implementers.
  EXPECT_EQ(hosts, std::vector<std::string>{"Tamrel.Engine.ComponentHostService"});
  // Interfaces and classes both extend ICoreService; the table's interfaces come first.
  const auto services = ReflectionUtility::GetImplementers(Tamrel::ServiceNames::ICoreService);
  // This must be an ASSERT, since front() on an empty vector is undefined. The lower bound lets
  // the table grow without touching the test.
  ASSERT_GE(services.size(), 18u);
  EXPECT_EQ(services.front()->fullName, "Tamrel.Data.IDataService");
  EXPECT_TRUE(services.front()->isInterface);
  // Re-registering replaces in place.
  Tamrel::RegisterKitCoreClasses();
  // The earlier list was taken before the second registration, so appended duplicates would make
  // the new one longer.
  EXPECT_EQ(ReflectionUtility::GetImplementers(Tamrel::ServiceNames::ICoreService).size(), services.size());
}

// Graph shapes: edges are "item <- predecessors".
TEST(DependencyGraphTest, SortsShapes) {
  struct Case {
    const char* shape;
    std::vector<std::vector<std::size_t>> before;
    std::vector<std::size_t> expected;  // empty with `cycleAt`
    const char* cycleAt;
  };
  // Each inner list names what must come before that item. In the diamond, 0 waits for 1 and 2,
  // which both wait for 3, giving 3, 1, 2, 0. Index 7 in a list of two items names nothing and is
  // dropped without an error.
  const std::vector<Case> cases{
      {"independent keep list order", {{}, {}, {}}, {0, 1, 2}, nullptr},
      {"chain", {{1}, {2}, {}}, {2, 1, 0}, nullptr},
      {"diamond", {{1, 2}, {3}, {3}, {}}, {3, 1, 2, 0}, nullptr},
      {"redundant edge", {{1, 2}, {2}, {}}, {2, 1, 0}, nullptr},
      {"missing index ignored", {{7}, {}}, {0, 1}, nullptr},
      {"cycle", {{1}, {2}, {0}}, {}, "item 0"},
      {"self-loop", {{}, {1}}, {}, "item 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // The lambda refers to the current case by reference, so it is valid only within this
    // iteration.
    const auto predecessors = [&](std::size_t i) { return c.before[i]; };
    const auto describe = [](std::size_t i) { return "item " + std::to_string(i); };
    if (c.cycleAt) {
      try {
        DependencyGraph::Sort(c.before.size(), predecessors, describe);
        // Reached only when Sort returns normally, which would otherwise let a cycle case pass
        // unnoticed.
        ADD_FAILURE() << "no cycle reported";
      } catch (const Tamrel::InvalidOperationException& e) {
        // In the three-item cycle every item is part of the loop, yet the message must name item
        // 0, so the choice of the reported item is fixed too.
        EXPECT_EQ(std::string(e.what()), std::string("Cyclic dependency found on item '") + c.cycleAt + "'");
      }
    } else {
      EXPECT_EQ(DependencyGraph::Sort(c.before.size(), predecessors, describe), c.expected);
    }
  }
}

TEST(DependencyGraphTest, LongChainDoesNotRecurse) {
  // Item i waits for i + 1, so the order can start only at the last item, 99999. A sort that
  // called itself once per predecessor would go 100000 calls deep here and risk exhausting the
  // stack.
  constexpr std::size_t count = 100000;
  const auto order = DependencyGraph::Sort(
      count, [](std::size_t i) { return i + 1 < count ? std::vector<std::size_t>{i + 1} : std::vector<std::size_t>{}; },
      [](std::size_t i) { return std::to_string(i); });
  ASSERT_EQ(order.size(), count);
  EXPECT_EQ(order.front(), count - 1);
  EXPECT_EQ(order.back(), 0u);
}

TEST(DiagnosticsTest, FollowsTheConfiguredSwitch) {
  ::Engine::ScopedLogCapture capture;
  int wouldThrow = 0;
  // The handler changes a local by reference, so the token is kept to unsubscribe it before the
  // test returns.
  const auto token = Tamrel::Exceptions::WouldThrow += [&](const std::exception&) { ++wouldThrow; };
  const Tamrel::InvalidOperationException error("misused");

  // No sub-tree: raised.
  Tamrel::Exceptions::Initialize(nullptr);
  EXPECT_THROW(Tamrel::Exceptions::Throw(error), Tamrel::InvalidOperationException);

  // "False" in any case: announced and logged only.
  auto tree = Tamrel::JsonParser::ParseJsonToPropertyTree(R"({"throwExceptions": "False"})");
  Tamrel::Exceptions::Initialize(tree);
  EXPECT_NO_THROW(Tamrel::Exceptions::Throw(error));
  // The count is one and not two, which shows that the exception raised earlier was not announced
  // through this event.
  EXPECT_EQ(wouldThrow, 1);
  EXPECT_TRUE(capture->Contains(::Engine::LogType::Error, "Exception has not been thrown! misused"));

  // The watched property switches it back on.
  tree->GetProperty("throwExceptions")->Cell().SetValue("true", true);
  EXPECT_THROW(Tamrel::Exceptions::Throw(error), Tamrel::InvalidOperationException);
  EXPECT_EQ(wouldThrow, 1);

  // After Deinitialize the property is no longer watched.
  Tamrel::Exceptions::Deinitialize();
  // The same kind of change took effect above while the property was watched; now it must leave
  // the switch as it was.
  tree->GetProperty("throwExceptions")->Cell().SetValue("false", true);
  EXPECT_TRUE(Tamrel::Exceptions::ThrowExceptions());
  Tamrel::Exceptions::WouldThrow -= token;
}

}  // namespace
