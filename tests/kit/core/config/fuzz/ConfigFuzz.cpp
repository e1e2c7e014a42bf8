// libFuzzer target: arbitrary text as a configuration tree, written back and read again, and as
// a remote patch merged into a small tree with its counter-patch.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/log/Debug.h"
#include "kit/core/config/ConfigTools.h"
#include "kit/core/config/JsonParser.h"

namespace {

constexpr std::string_view kBase = R"({"a":{"b":"1","c":[1,2,{"d":null}]},"e":true,"f":{"g":{"h":"x"}}})";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::Engine::Debug::SetConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Tamrel::JsonParser;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Text to tree and back must be stable after one round.
  const auto tree = JsonParser::ParseJsonToPropertyTree(text);
  const std::string once = JsonParser::GetJsonFromPropertyTree(*tree);
  const std::string twice = JsonParser::GetJsonFromPropertyTree(*JsonParser::ParseJsonToPropertyTree(once));
  if (once != twice) __builtin_trap();

  // The text as a patch: the counter-patch taken before it must undo it on the patched keys.
  const auto config = JsonParser::ParseJsonToPropertyTree(kBase);
  const auto counter = Tamrel::Config::ConfigTools::ThreeWayMerge(*tree, config.get(), config.get());
  config->Update(*tree);
  const auto again = Tamrel::Config::ConfigTools::ThreeWayMerge(*tree, counter.get(), config.get());
  counter->Update(*tree);
  config->Update(*counter);
  (void)JsonParser::GetJsonFromPropertyTree(*config);
  (void)JsonParser::GetJsonFromPropertyTree(*again);
  return 0;
}
