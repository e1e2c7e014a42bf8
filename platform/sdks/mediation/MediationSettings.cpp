// Reading the mediation stand-in's settings: members checked one by one, so a mistake in the
// file names the member at fault.
#include "sdks/mediation/MediationSettings.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/log/Debug.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"

namespace Engine::Mediation {
namespace {

using Json = nlohmann::json;

// Turns JSON text into mediation settings, or falls back to a built-in list of networks. Parse
// starts from the struct's default values and overwrites those the JSON gives, checking types and
// ranges on the way; the first fault throws with the path of the member, such as
// networks[1].fillRate. Load hands a file's bytes to Parse, while Packaged picks the file and
// turns such a fault into a warning plus Defaults. The path stored by UseFile is the only shared
// state and has its own mutex; it affects later Packaged calls, not settings already read.
[[noreturn]] void Fail(std::string_view where, std::string_view what) {
  throw MediationSettingsError("mediation settings: " + std::string(where) + ": " + std::string(what));
}

// A missing member gives the fallback unchecked, but a member that is present and null throws.
// Both bounds are allowed: a fillRate of 1.0 passes and 1.01 throws.
double Number(const Json& object, const char* key, double fallback, double low, double high, std::string_view where) {
  if (!object.contains(key)) return fallback;
  const Json& value = object.at(key);
  if (!value.is_number()) Fail(std::string(where) + "." + key, "expected a number");
  const double number = value.get<double>();
  // Written as a negated in-range test because NaN compares false with everything and so would be
  // refused too.
  if (!(number >= low && number <= high)) Fail(std::string(where) + "." + key, "out of range");
  return number;
}

std::string Text(const Json& object, const char* key, std::string fallback, std::string_view where) {
  if (!object.contains(key)) return fallback;
  const Json& value = object.at(key);
  if (!value.is_string()) Fail(std::string(where) + "." + key, "expected text");
  return value.get<std::string>();
}

MediationNetwork ReadNetwork(const Json& item, std::string_view where) {
  if (!item.is_object()) Fail(where, "expected an object");
  MediationNetwork network;
  network.name = Text(item, "name", "", where);
  if (network.name.empty()) Fail(std::string(where) + ".name", "a network needs a name");
  network.fillRate = Number(item, "fillRate", network.fillRate, 0.0, 1.0, where);
  network.loadLatencySeconds = Number(item, "loadLatencySeconds", network.loadLatencySeconds, 0.0, 3600.0, where);
  // An explicit null means no revenue, while an absent member keeps the default of 0.001. The
  // other branch dereferences that default, so it must stay set in MediationNetwork.
  if (item.contains("revenuePerImpression") && item.at("revenuePerImpression").is_null()) {
    network.revenuePerImpression.reset();
  } else {
    network.revenuePerImpression = Number(item, "revenuePerImpression", *network.revenuePerImpression, 0.0, 1000.0, where);
  }
  if (item.contains("cappedPlacements")) {
    const Json& capped = item.at("cappedPlacements");
    if (!capped.is_array()) Fail(std::string(where) + ".cappedPlacements", "expected a list of placements");
    for (const auto& placement : capped) {
      if (!placement.is_string()) Fail(std::string(where) + ".cappedPlacements", "expected text");
      network.cappedPlacements.push_back(placement.get<std::string>());
    }
  }
  return network;
}

}  // namespace

MediationSettings MediationSettings::Parse(std::string_view json) {
  Json root;
  try {
    root = Json::parse(json);
  } catch (const Json::parse_error& error) {
    Fail("not JSON", error.what());
  }
  if (!root.is_object()) Fail("root", "expected an object");
  MediationSettings settings;
  if (root.contains("seed")) {
    const Json& seed = root.at("seed");
    // The seed does not go through Number, since a double cannot hold every 64-bit integer. Both
    // -1 and 1.0 are refused here.
    if (!seed.is_number_unsigned()) Fail("seed", "expected a whole number of zero or more");
    settings.seed = seed.get<std::uint64_t>();
  }
  settings.initSeconds = Number(root, "initSeconds", settings.initSeconds, 0.0, 3600.0, "root");
  settings.interstitialSeconds = Number(root, "interstitialSeconds", settings.interstitialSeconds, 0.0, 3600.0, "root");
  settings.rewardedSeconds = Number(root, "rewardedSeconds", settings.rewardedSeconds, 0.0, 3600.0, "root");
  settings.closeButtonDelaySeconds = Number(root, "closeButtonDelaySeconds", settings.closeButtonDelaySeconds, 0.0, 3600.0, "root");
  settings.rewardedRetrySeconds = Number(root, "rewardedRetrySeconds", settings.rewardedRetrySeconds, 0.0, 3600.0, "root");
  // Null and absent both leave the optional empty, but 0 is kept as a value and still puts the
  // reward after the close.
  if (root.contains("rewardAfterCloseSeconds") && !root.at("rewardAfterCloseSeconds").is_null()) {
    settings.rewardAfterCloseSeconds = Number(root, "rewardAfterCloseSeconds", 0.0, 0.0, 3600.0, "root");
  }
  settings.rewardName = Text(root, "rewardName", settings.rewardName, "root");
  // The limit of 1e9 keeps the cast within 32 bits. A fraction is cut off, so 2.7 becomes 2.
  settings.rewardAmount = static_cast<std::int32_t>(Number(root, "rewardAmount", settings.rewardAmount, 0, 1e9, "root"));
  settings.country = Text(root, "country", settings.country, "root");
  // The list is the one required member of the root; an empty list is accepted.
  if (!root.contains("networks") || !root.at("networks").is_array()) Fail("networks", "expected a list of networks");
  const Json& networks = root.at("networks");
  for (std::size_t i = 0; i < networks.size(); ++i) {
    const std::string where = "networks[" + std::to_string(i) + "]";
    settings.networks.push_back(ReadNetwork(networks[i], where));
    // Creatives are keyed by network name, so of two networks with the same name the later
    // creative wins for both.
    if (const std::string creative = Text(networks[i], "creative", "", where); !creative.empty())
      settings.creatives.insert_or_assign(settings.networks.back().name, creative);
  }
  return settings;
}

MediationSettings MediationSettings::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file.filename().string(), "cannot be read");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Parse(text);
}

namespace {

struct ChosenFile {
  std::mutex mutex;
  std::filesystem::path file;
};

// A function-local static is built on first use and its initialization is thread-safe, so UseFile
// may be called before anything else here has run.
ChosenFile& Chosen() {
  static ChosenFile chosen;
  return chosen;
}

}  // namespace

void MediationSettings::UseFile(std::filesystem::path file) {
  const std::lock_guard lock(Chosen().mutex);
  Chosen().file = std::move(file);
}

MediationSettings MediationSettings::Packaged() {
  if (Runtime::TryCurrent() == nullptr) return Defaults();
  std::filesystem::path file;
  {
    // The path is copied out so that the lock is not held while the file is read.
    const std::lock_guard lock(Chosen().mutex);
    file = Chosen().file;
  }
  if (file.empty()) file = std::filesystem::path(Application::dataPath()) / MediationSettingsFile;
  std::error_code error;
  // The overload with an error code reports a failed lookup as false instead of throwing, so an
  // unreachable path also ends in Defaults.
  if (!std::filesystem::is_regular_file(file, error)) return Defaults();
  try {
    return Load(file);
  } catch (const MediationSettingsError& fault) {
    Debug::LogWarning(std::string(fault.what()) + "; the built-in networks are used");
    return Defaults();
  }
}

MediationSettings MediationSettings::Defaults() {
  MediationSettings settings;
  // The order is the order of asking. A fill rate of 1.0 exceeds every draw, so Meridian serves
  // each load after 0.4 seconds and the other two are not asked.
  settings.networks = {
      {"Meridian", 1.0, 0.4, 0.0021, {}},
      {"Bluefin", 1.0, 0.6, 0.0012, {}},
      {"Corvid", 1.0, 0.8, 0.0007, {}},
  };
  return settings;
}

}  // namespace Engine::Mediation
