// Loading and patching a configuration of 10,000 properties: parse, write back, read a node,
// and apply a patch with its counter-patch.
#include <benchmark/benchmark.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/log/Debug.h"
#include "kit/core/config/Config.h"
#include "kit/core/config/ConfigTools.h"
#include "kit/core/config/JsonParser.h"

namespace {

constexpr int kNodes = 100;
constexpr int kFieldsPerNode = 100;  // 10,000 properties in all

// The types of f0 to f3 follow the cycle in Field: whole number, fraction, text, truth value.
// Documents carry f0 to f99 and no "list", so a node declares only a small part of its sub-tree.
struct BenchConfigNode : Tamrel::Config::ConfigNode {
  static constexpr std::string_view TypeName = "Bench.BenchConfigNode";
  int f0 = 0;
  float f1 = 0;
  std::string f2;
  bool f3 = false;
  std::vector<int> list;
  bool WantsExternalUpdates() const override { return true; }
  // The quoted names must match the keys that Field writes.
  static auto ConfigFields() {
    using N = BenchConfigNode;
    return std::tuple{Tamrel::Config::Field("f0", &N::f0), Tamrel::Config::Field("f1", &N::f1), Tamrel::Config::Field("f2", &N::f2),
                      Tamrel::Config::Field("f3", &N::f3), Tamrel::Config::Field("list", &N::list)};
  }
};

// The field number picks the type, and the version changes the value. Field(2, 4, 1) gives
// "f4":2005 and Field(2, 5, 1) gives "f5":6.5. Truth values follow the version's parity, so
// versions 0 and 2 agree there.
std::string Field(int node, int field, int version) {
  switch (field % 4) {
    case 0: return "\"f" + std::to_string(field) + "\":" + std::to_string(node * 1000 + field + version);
    case 1: return "\"f" + std::to_string(field) + "\":" + std::to_string(field + version) + ".5";
    case 2: return "\"f" + std::to_string(field) + "\":\"text " + std::to_string(version) + "\"";
    default: return "\"f" + std::to_string(field) + "\":" + (version % 2 ? "true" : "false");
  }
}

// Every node's fields; a patch (version > 0) changes the four fields the node record declares.
std::string Document(int version) {
  std::string text = "{";
  for (int node = 0; node < kNodes; ++node) {
    if (node > 0) text += ',';
    text += "\"node" + std::to_string(node) + "\":{";
    bool first = true;
    for (int field = 0; field < kFieldsPerNode; ++field) {
      // Leaves 4 fields in each of 100 nodes, so a patch holds 400 properties. Node 0 of version 1
      // is f0 1, f1 2.5, f2 "text 1" and f3 true.
      if (version > 0 && field >= 4) continue;
      if (!first) text += ',';
      first = false;
      text += Field(node, field, version);
    }
    text += "}";
  }
  return text + "}";
}

void Silence() { ::Engine::Debug::SetConsoleEnabled(false); }

void BM_Parse(benchmark::State& state) {
  Silence();
  const std::string text = Document(0);
  for (auto _ : state) benchmark::DoNotOptimize(Tamrel::JsonParser::ParseJsonToPropertyTree(text));
  // Total bytes over all iterations, from which the library reports a rate per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_BuildConfig(benchmark::State& state) {
  const std::string text = Document(0);
  for (auto _ : state) {
    // A new config each time, so no iteration merges into the properties of the one before. Its
    // release at the end of the body is timed as well.
    auto config = std::make_shared<Tamrel::Config::Config>();
    Tamrel::JsonParser::TryParseJsonIntoPropertyTree(text, *config);
    benchmark::DoNotOptimize(config);
  }
}
BENCHMARK(BM_BuildConfig)->Unit(benchmark::kMillisecond);

void BM_WriteJson(benchmark::State& state) {
  // Parsed once, outside the loop, so only the writing is measured.
  const auto tree = Tamrel::JsonParser::ParseJsonToPropertyTree(Document(0));
  for (auto _ : state) benchmark::DoNotOptimize(Tamrel::JsonParser::GetJsonFromPropertyTree(*tree));
}
BENCHMARK(BM_WriteJson)->Unit(benchmark::kMillisecond);

void BM_DeserializeNode(benchmark::State& state) {
  auto config = std::make_shared<Tamrel::Config::Config>();
  Tamrel::JsonParser::TryParseJsonIntoPropertyTree(Document(0), *config);
  const auto tree = config->GetPropertyTree("node50");
  for (auto _ : state) {
    // A fresh node each time, so every read starts from the default values.
    BenchConfigNode node;
    Tamrel::Config::ReadRecord(node, *tree);
    benchmark::DoNotOptimize(node);
  }
}
BENCHMARK(BM_DeserializeNode)->Unit(benchmark::kMicrosecond);

// The merge of ApplyPatch without file I/O: counter-patch, then both trees into the config,
// with one live node per sub-tree receiving its changes.
void BM_ApplyPatchWithCounterPatch(benchmark::State& state) {
  // Version 0 is the shipped configuration, 2 the earlier patch and 1 the new one. Version 1
  // differs from both others in all four declared fields, so every patched property really
  // changes.
  const std::string shipped = Document(0);
  const auto patch = Tamrel::JsonParser::ParseJsonToPropertyTree(Document(1));
  const auto previous = Tamrel::JsonParser::ParseJsonToPropertyTree(Document(2));
  for (auto _ : state) {
    // The updates below modify the config and the counter tree, so both are rebuilt for each
    // iteration with the clock stopped.
    state.PauseTiming();
    auto config = std::make_shared<Tamrel::Config::Config>();
    Tamrel::JsonParser::TryParseJsonIntoPropertyTree(shipped, *config);
    // Holds the nodes for the whole iteration, so they are still alive when the config is updated.
    std::vector<std::shared_ptr<BenchConfigNode>> nodes;
    for (int node = 0; node < kNodes; ++node) {
      nodes.push_back(config->GetDeserializedPropertyTree<BenchConfigNode>("node" + std::to_string(node)));
    }
    // A copy, because the update below would otherwise alter `previous` for later iterations.
    const auto counter = previous->Clone();
    state.ResumeTiming();
    // Must come before the two updates, while the counter tree and the config still hold their old
    // values.
    const auto nextCounter = Tamrel::Config::ConfigTools::ThreeWayMerge(*patch, counter.get(), config.get());
    benchmark::DoNotOptimize(Tamrel::JsonParser::GetJsonFromPropertyTree(*nextCounter));
    // The patch goes into the counter tree first, since the config receives the patch only through
    // that tree.
    counter->Update(*patch);
    config->Update(*counter);
  }
}
BENCHMARK(BM_ApplyPatchWithCounterPatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
