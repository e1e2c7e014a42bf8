// The configuration's load sequence and the remote patch bookkeeping.
#include "kit/core/config/ConfigTools.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "engine/resources/Resources.h"
#include "engine/store/PrefsStore.h"
#include "kit/core/config/GeneratedTypes.h"
#include "kit/core/config/JsonParser.h"
#include "kit/core/config/PatchFiles.h"
#include "kit/core/logger/Log.h"
#include "kit/core/utility/CryptographyUtility.h"

namespace Tamrel::Config {
namespace {

struct Loaded {
  std::recursive_mutex mutex;
  std::shared_ptr<Config> config;
  std::shared_ptr<PropertyTree> runOverrides;
  bool loading = false;
};

Loaded& Shared() {
  static Loaded loaded;
  return loaded;
}

std::atomic<bool> hashValid{false};

// A patch tree, or null when the text is not a JSON object.
std::shared_ptr<PropertyTree> ParsePatch(std::string_view text) {
  auto tree = std::make_shared<PropertyTree>();
  if (!JsonParser::TryParseJsonIntoPropertyTree(text, *tree)) return nullptr;
  return tree;
}

// Whatever `tree` holds under `key`, copied into `result`; false when it holds nothing.
bool CopyMember(const PropertyTree* tree, const std::string& key, PropertyTree& result) {
  if (tree == nullptr) return false;
  if (const auto property = tree->GetProperty(key)) return result.AddProperty(key, property->Clone());
  if (const auto subTree = tree->GetPropertyTree(key)) return result.AddPropertyTree(key, subTree->Clone());
  if (const auto container = tree->GetContainer(key)) return result.AddContainer(key, container->Clone());
  return false;
}

}  // namespace

std::shared_ptr<Config> ConfigTools::LoadConfig(bool reload) {
  Loaded& shared = Shared();
  const std::lock_guard lock(shared.mutex);
  if (shared.loading || (shared.config && !reload)) return shared.config;
  shared.loading = true;
  struct Done {
    Loaded& shared;
    ~Done() { shared.loading = false; }
  } done{shared};

  const std::string text = LoadConfigText();
  auto config = std::make_shared<Config>();
  if (!text.empty()) JsonParser::TryParseJsonIntoPropertyTree(text, *config);
  ReapplyStoredPatch(*config);
  if (shared.runOverrides) config->Update(*shared.runOverrides);
  shared.config = config;
  return config;
}

void ConfigTools::SetRunOverrides(std::string_view json) {
  auto overrides = ParsePatch(json);
  if (!overrides) throw std::invalid_argument("configuration overrides must be a JSON object");
  Loaded& shared = Shared();
  const std::lock_guard lock(shared.mutex);
  shared.runOverrides = std::move(overrides);
  if (shared.config) shared.config->Update(*shared.runOverrides);
}

void ConfigTools::ClearRunOverrides() {
  Loaded& shared = Shared();
  const std::lock_guard lock(shared.mutex);
  shared.runOverrides.reset();
}

void ConfigTools::ReapplyRunOverrides(Config& config) {
  Loaded& shared = Shared();
  const std::lock_guard lock(shared.mutex);
  if (shared.runOverrides) config.Update(*shared.runOverrides);
}

std::string ConfigTools::LoadConfigText() {
  const auto asset = ::Engine::Resources::Load(ConfigResourcePath);
  std::string text = asset ? asset->text() : std::string();
  if (text.empty()) Log::Warning("Local config not found");
  hashValid.store(ValidateHash(text), std::memory_order_release);
  return text;
}

bool ConfigTools::IsHashValid() { return hashValid.load(std::memory_order_acquire); }

std::string ConfigTools::GetConfigHash() {
  return std::string(Utility::GeneratedTypes::FindConstant(ConfigHashTypeName, "HashValue").value_or(""));
}

bool ConfigTools::ValidateHash(std::string_view text) { return Utility::CryptographyUtility::MD5(text) == GetConfigHash(); }

bool ConfigTools::MadeForThisConfiguration(const PatchPair& stored) {
  const std::string hash = GetConfigHash();
  return stored.configHash == hash && ::Engine::PlayerPrefs::GetString(PatchedConfigHashKey) == hash;
}

void ConfigTools::ReapplyStoredPatch(Config& config) {
  PatchFiles::Recover();
  const auto stored = PatchFiles::Load();
  if (!stored) return;
  if (MadeForThisConfiguration(*stored)) {
    if (stored->patch.empty()) return;
    if (const auto patch = ParsePatch(stored->patch)) {
      config.Update(*patch);
    } else {
      Log::Error("The stored configuration patch could not be read; the shipped configuration is used.");
    }
    return;
  }
  // The game was updated and ships another configuration: the old patch no longer applies.
  ::Engine::PlayerPrefs::SetString(PatchedConfigHashKey, "");
  ::Engine::PlayerPrefs::SetString(LastPatchIdKey, "");
  ::Engine::PlayerPrefs::Save();
  PatchFiles::Clear();
  Log::Info("Discarded the stored configuration patch made for another shipped configuration.");
}

bool ConfigTools::ApplyPatch(std::string_view patchText, bool save) {
  const auto config = LoadConfig(false);
  if (!config) return false;
  const std::string id = Utility::CryptographyUtility::MD5(patchText);
  const auto stored = PatchFiles::Load();
  if (stored && !stored->id.empty() && stored->id == id) {
    Log::Info("New patch is identical to currently applied one");
    return false;
  }
  // Bad remote data changes nothing, neither the live configuration nor the stored patch.
  const auto patch = ParsePatch(patchText);
  if (!patch) {
    Log::Error("The configuration patch is not a JSON object and was not applied.");
    return false;
  }

  // A patch that can't be stored is not applied either, so that the configuration of the next
  // start is the one running now; the same patch arriving again is tried anew.
  if (stored && MadeForThisConfiguration(*stored)) {
    const auto counter = stored->counterPatch.empty() ? nullptr : ParsePatch(stored->counterPatch);
    if (!counter) {
      Log::Error("Can't load last patch's counter-patch. To prevent data corruption, merge won't happen!");
      return false;
    }
    if (save && !StorePatch(*ThreeWayMerge(*patch, counter.get(), config.get()), patchText, id)) return false;
    // The new patch's values win; keys only the old patch touched return to their values from before it.
    counter->Update(*patch);
    config->Update(*counter);
  } else {
    if (save && !StorePatch(*ThreeWayMerge(*patch, config.get(), config.get()), patchText, id)) return false;
    config->Update(*patch);
  }
  ReapplyRunOverrides(*config);
  return true;
}

bool ConfigTools::StorePatch(const PropertyTree& counterPatch, std::string_view patchText, const std::string& id) {
  const std::string hash = GetConfigHash();
  // The hash goes first: a stored pair is only used while it matches, and it must never lag
  // behind the pair it belongs to.
  ::Engine::PlayerPrefs::SetString(PatchedConfigHashKey, hash);
  ::Engine::PlayerPrefs::Save();
  if (!PatchFiles::Save({id, hash, std::string(patchText), JsonParser::GetJsonFromPropertyTree(counterPatch)})) {
    Log::Error("The configuration patch could not be stored and was not applied.");
    return false;
  }
  ::Engine::PlayerPrefs::SetString(LastPatchIdKey, id);
  ::Engine::PlayerPrefs::Save();
  return true;
}

std::shared_ptr<PropertyTree> ConfigTools::ThreeWayMerge(const PropertyTree& patch, const PropertyTree* previous,
                                                         const PropertyTree* current) {
  auto result = std::make_shared<PropertyTree>(patch.HasSequentialLayout());
  for (const auto& [key, subTree] : patch.PropertyTrees()) {
    const auto before = previous ? previous->GetPropertyTree(key) : nullptr;
    const auto now = current ? current->GetPropertyTree(key) : nullptr;
    if (!before && !now) {
      result->AddProperty(key, PropertyTree::JsonProperty::Null());
    } else {
      result->AddPropertyTree(key, ThreeWayMerge(*subTree, before.get(), now.get()));
    }
  }
  // Properties and arrays: what stood before (a sub-tree a null replaces included), else null.
  const auto restore = [&](const std::string& key) {
    if (!CopyMember(previous, key, *result) && !CopyMember(current, key, *result)) {
      result->AddProperty(key, PropertyTree::JsonProperty::Null());
    }
  };
  for (const auto& [key, container] : patch.Containers()) restore(key);
  for (const auto& [key, property] : patch.Properties()) restore(key);
  return result;
}

}  // namespace Tamrel::Config
