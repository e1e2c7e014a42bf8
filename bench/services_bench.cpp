// Core start-up cost: from Core::Initialize to InitializationSucceeded with 50 registered
// services, half in a dependency chain and half in a diamond, including the configuration load.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/Engine.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/CoreService.h"
#include "kit/core/services/ReflectionUtility.h"
#include "kit/core/services/ServiceInterfaces.h"

namespace {

// Times the core's start-up over 50 services whose own start and stop do nothing. Register stores
// a name, the names it requires and a factory as one record in the global ReflectionUtility, and
// RegisterServices fills that registry after clearing it. The benchmark then initializes and shuts
// down the core in each iteration, with the clock running only for the first half, and clears the
// registry at the end.
class BenchService final : public Tamrel::CoreService {
 public:
  explicit BenchService(std::string name) : name_(std::move(name)) {}
  // All the services share one C++ class, so the given name is what tells them apart.
  std::string FullTypeName() const override { return name_; }

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}

 private:
  std::string name_;
};

void Register(const std::string& name, std::vector<std::string> required) {
  auto info = Tamrel::Utility::TypeInfo::Of(
      name, {std::string(Tamrel::ServiceNames::ICoreService), std::string(Tamrel::ServiceNames::ICoreServiceBase)});
  info.declarations.requiredServices = Tamrel::RequiredServicesAttribute{std::move(required)};
  // The factory holds its own copy of the name, because it can run after this call has returned.
  info.factory = [name] { return std::unique_ptr<Tamrel::Utility::ReflectedObject>(std::make_unique<BenchService>(name)); };
  Tamrel::Utility::ReflectionUtility::Register(std::move(info));
}

// Registered leaves first, so the sort has to reorder the whole list.
void RegisterServices() {
  Tamrel::Utility::ReflectionUtility::Clear();
  Tamrel::RegisterServiceContracts();
  // Chain0 requires Chain1, and so on up to Chain24, which requires nothing.
  constexpr int chain = 25;
  for (int i = 0; i < chain; ++i)
    Register("Bench.Chain" + std::to_string(i), i + 1 < chain ? std::vector<std::string>{"Bench.Chain" + std::to_string(i + 1)}
                                                             : std::vector<std::string>{});
  std::vector<std::string> middle;
  // 23 middle services plus Top and Bottom make 25, the other half of the 50.
  for (int i = 0; i < 23; ++i) middle.push_back("Bench.Middle" + std::to_string(i));
  Register("Bench.Top", middle);
  for (const auto& name : middle) Register(name, {"Bench.Bottom"});
  Register("Bench.Bottom", {});
}

void BM_CoreStartWith50Services(benchmark::State& state) {
  Engine::Runtime runtime(BenchRunOptions("services-bench"));
  Engine::Debug::SetConsoleEnabled(false);
  RegisterServices();
  int succeeded = 0;
  const auto token = Core::InitializationSucceeded += [&] { ++succeeded; };
  for (auto _ : state) {
    Core::Initialize();
    // The check and the shutdown stay off the clock; the next iteration needs a core that is down
    // again.
    state.PauseTiming();
    if (!Core::IsInitialized()) state.SkipWithError("the core did not start");
    Core::ShutDown(true);
    state.ResumeTiming();
  }
  // The handler refers to the local counter, so it has to go before this function returns.
  Core::InitializationSucceeded -= token;
  // Written by hand: keep it equal to the number that RegisterServices registers.
  state.counters["services"] = 50;
  state.counters["succeeded"] = succeeded;
  Tamrel::Utility::ReflectionUtility::Clear();
}
BENCHMARK(BM_CoreStartWith50Services)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
