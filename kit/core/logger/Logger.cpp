// The filtered logger: configuration processing, copy-on-write publication and filtering.
#include "kit/core/logger/Logger.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "kit/core/logger/DefaultOutputConfig.h"
#include "kit/core/logger/LoggerOutputInitializer.h"

namespace Tamrel::FilteredLogger {

// One published state of the logger. Immutable once published.
struct Logger::Snapshot {
  // Ids are issued from 1, so the 0 that cache fields start with matches no published snapshot.
  std::uint64_t id = 0;
  std::vector<std::shared_ptr<const OutputConfiguration>> entries;
  std::shared_ptr<const OutputConfiguration> defaultEntry;
};

namespace {

// Ids are unique across loggers, so one per-thread cache serves any number of them.
std::uint64_t NextSnapshotId() {
  static std::atomic<std::uint64_t> next{1};
  // Relaxed order is enough here because callers need distinct values, not an order against other
  // memory.
  return next.fetch_add(1, std::memory_order_relaxed);
}

// The snapshot a thread last wrote with: reused without touching the shared pointer's count
// while the logger has not published another. Not replaced while that thread is inside an
// output (depth > 0), so a nested log never frees the list an outer one is walking.
// Besides, the last few call sites whose message no output took on that snapshot: the same
// call with the same severity and priority is then rejected without filtering again.
struct RejectedCall {
  std::uint64_t snapshotId = 0;
  // File and function are compared by address, not by text. Equal text at another address just
  // misses the cache and is filtered again.
  const char* file = nullptr;
  const char* function = nullptr;
  std::uint32_t priority = 0;
  Severity severity = Severity::None;
  // Part of the key because switching category generation publishes no snapshot, yet it can change
  // whether a category filter passes.
  bool autogenerate = false;

  // Equality covers snapshotId too, so publishing a new snapshot outdates the old slots without
  // clearing them.
  bool operator==(const RejectedCall&) const = default;
};

struct ThreadSnapshotCache {
  std::uint64_t id = 0;
  std::shared_ptr<const Logger::Snapshot> snapshot;
  int depth = 0;
  std::array<RejectedCall, 8> rejected{};

  // Picks one slot from the two addresses; a later call that lands there overwrites it, so the
  // caller must still compare the slot's contents. For example, file 0x1230 and function 0x1250
  // give 0x123 ^ 0x125 = 6, and 6 % 8 is slot 6.
  RejectedCall& SlotFor(const RejectedCall& call) {
    return rejected[(reinterpret_cast<std::uintptr_t>(call.file) >> 4 ^ reinterpret_cast<std::uintptr_t>(call.function) >> 4) %
                    rejected.size()];
  }
};

ThreadSnapshotCache& ThreadCache() {
  thread_local ThreadSnapshotCache cache;
  return cache;
}

// Counts by scope so that depth also drops back when an output throws; a count left above zero
// would stop the thread's cached snapshot from ever being replaced.
class DepthScope {
 public:
  explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
  ~DepthScope() { --depth_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  int& depth_;
};

// The categories of one message: a caller's list, or the call site's path worked out once.
class MessageCategories {
 public:
  MessageCategories(Logger::Categories* inOut, const CallSite& site, bool autogenerate)
      : list_(inOut), site_(site), autogenerate_(autogenerate) {}

  // False while the message has no categories at all (the filter then passes).
  bool Available() {
    // A list the caller supplied wins over the call site, even when it is empty.
    if (list_ && *list_) return true;
    if (resolved_) return true;
    if (!autogenerate_ || !site_.HasPath()) return false;
    if (list_) {
      *list_ = site_.Categories();
    } else {
      path_ = site_.Resolve();
    }
    resolved_ = true;
    return true;
  }
  // Meaningful after Available() has returned true; before that path_ may simply not be resolved
  // yet.
  bool Empty() const { return list_ && *list_ ? (*list_)->empty() : path_.type.empty(); }
  bool Contains(std::string_view category) const {
    if (list_ && *list_) return std::find((*list_)->begin(), (*list_)->end(), category) != (*list_)->end();
    return CallSite::HasCategory(path_, category);
  }

 private:
  Logger::Categories* list_;
  const CallSite& site_;
  bool autogenerate_;
  bool resolved_ = false;
  CallSite::Path path_;
};

// Checks run from cheapest to dearest: the severity mask first, then the category filters, so the
// call site is resolved only for an entry that has filters.
bool EntryPasses(const OutputConfiguration* entry, std::uint32_t priority, Severity severity, MessageCategories& categories) {
  if (entry == nullptr) return true;
  if (!Passes(entry->typeFilter, severity)) return false;
  if (entry->sortedCategories.empty()) return true;
  if (!categories.Available() || categories.Empty()) return true;
  for (const auto& category : entry->sortedCategories) {
    // The first match decides alone. Deeper categories come first, so for a message in both
    // "Game.UI" (minimum priority 5) and "Game" (minimum 0), priority 3 is rejected by "Game.UI"
    // and "Game" is not asked.
    if (categories.Contains(category.category))
      return Passes(category.logTypeFilter, severity) && priority >= category.minimumPriority;
  }
  // Filters restrict only the categories they name; a message in none of them passes.
  return true;
}

// Counts dot-separated levels: "Game.UI.Menu" gives 3, and text without a dot gives 1.
std::size_t Depth(const std::string& category) { return std::count(category.begin(), category.end(), '.') + 1; }

// Identity is the config object's address, so two objects with equal settings count as different
// configs.
bool Holds(const std::vector<std::shared_ptr<const OutputConfiguration>>& entries, const ILoggerOutputConfig* config) {
  return std::any_of(entries.begin(), entries.end(), [config](const auto& e) { return e->config.get() == config; });
}

}  // namespace

Logger::Logger() : Logger(LoggerOutputInitializer::ProgramLoaders()) {}

Logger::Logger(const std::vector<LoaderFactory>& loaders) {
  // An empty snapshot has to exist first, because Publish with updateDefault false reads the
  // default entry from the current one.
  current_ = std::make_shared<const Snapshot>(Snapshot{NextSnapshotId(), {}, nullptr});
  builtInOutputConfiguration_ = Process(std::make_shared<const DefaultOutputConfig>(), {});
  Publish({builtInOutputConfiguration_}, false);
  // Loaders start after the built-in entry is published, so warnings about their configs already
  // have an output to go to.
  StartLoaders(loaders);
}

Logger::~Logger() = default;

void Logger::StartLoaders(const std::vector<LoaderFactory>& factories) {
  for (const auto& factory : factories) {
    try {
      if (auto loader = factory ? factory() : nullptr) loaders_.push_back(std::move(loader));
    } catch (...) {
      // A loader that cannot be created is skipped without a message.
    }
  }
  if (loaders_.empty()) {
    // With no loader to ask, categories are taken from call sites.
    SetAutogenerateCategories(true);
    return;
  }
  bool autogenerate = false;
  for (const auto& loader : loaders_) {
    // Subscribed before Load, so a change raised during loading is handled as well.
    loader->LoggerOutputConfigChangedFrom += [this](ConfigPtr newConfig, ConfigPtr oldConfig) {
      OnLoaderChanged(newConfig, oldConfig);
    };
    if (const ConfigPtr config = loader->Load()) {
      AddConfig(config);
      // A loader that returned no config has no say here, and loaders after the first one that
      // asks for generation are not queried.
      autogenerate = autogenerate || loader->AutogenerateCategories();
    }
  }
  SetAutogenerateCategories(autogenerate);
}

void Logger::OnLoaderChanged(const ConfigPtr& newConfig, const ConfigPtr& oldConfig) {
  // Removal comes first: if a config was changed in place and arrives as both old and new, adding
  // it first would be refused as already loaded.
  if (oldConfig) RemoveConfig(oldConfig);
  if (newConfig) AddConfig(newConfig);
  const bool autogenerate = std::any_of(loaders_.begin(), loaders_.end(), [](const auto& l) { return l->AutogenerateCategories(); });
  SetAutogenerateCategories(autogenerate);
}

std::shared_ptr<const OutputConfiguration> Logger::Process(
    const ConfigPtr& config, const std::vector<std::shared_ptr<const OutputConfiguration>>& active) {
  // The config's settings are copied into the entry, so later changes inside the config take
  // effect only once it is removed and added again.
  auto entry = std::make_shared<OutputConfiguration>();
  entry->config = config;
  entry->typeFilter = config->TypeFilter();
  entry->disableBuiltInOutput = config->DisableBuiltInOutput();

  const LoggerOutputType outputType = config->OutputProviderType();
  for (const auto& other : active) {
    // Configs naming the same output type share one output instance while an entry holding it is
    // active.
    if (other->output && other->config->OutputProviderType() == outputType) {
      entry->output = other->output;
      break;
    }
  }
  if (!entry->output) entry->output = outputType.CreateInstance();
  if (!entry->output) {
    // Logging works here although AddConfig holds writerMutex_, because Write itself locks only
    // snapshotMutex_.
    Log(fmt::format("Output config '{}' names no output that can be created ('{}'); it is not used.",
                    config->FullTypeName(), outputType.FullName()),
        DefaultPriority, Severity::Warning);
    return nullptr;
  }

  if (const auto* categories = config->Categories()) {
    std::vector<CategoryConfig> sorted(*categories);
    // Deepest categories go first so the most specific filter is met first. Stability keeps config
    // order within a depth, which makes the duplicate kept below the first one in the config. For
    // example, A, A.B, C becomes A.B, A, C.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CategoryConfig& a, const CategoryConfig& b) { return Depth(a.category) > Depth(b.category); });
    std::unordered_map<std::string, int> seen;
    std::vector<std::string> duplicates;
    std::vector<CategoryConfig> unique;
    for (auto& category : sorted) {
      // Only the second occurrence is reported, so three entries for "Net" leave one filter and
      // one line in the warning. The map holds its own copy of the key, so moving the category out
      // does not disturb the count.
      if (++seen[category.category] == 1) {
        unique.push_back(std::move(category));
      } else if (seen[category.category] == 2) {
        duplicates.push_back(category.category);
      }
    }
    if (!duplicates.empty()) {
      std::string message = "Output config '" + config->FullTypeName() + "' contains duplicate categories:\n";
      for (const auto& text : duplicates) message.append(text).append("\n");
      message.append(
          "First found category will be used and duplicates will be removed. Remove duplicates from config to get rid "
          "of this warning.");
      Log(message, DefaultPriority, Severity::Warning);
    }
    entry->sortedCategories = std::move(unique);
  }
  return entry;
}

void Logger::AddConfig(const ConfigPtr& config) {
  if (!config) return;
  // Held from reading the list to publishing it, so two concurrent changes cannot overwrite each
  // other's result.
  const std::lock_guard writer(writerMutex_);
  const auto current = Current();
  if (Holds(current->entries, config.get())) {
    Log("You are trying to load already loaded config.", DefaultPriority, Severity::Warning);
    return;
  }
  auto entry = Process(config, current->entries);
  if (!entry) return;
  // Works on a copy because other threads may be walking the published list.
  auto entries = current->entries;
  // Compares pointers and does nothing when an earlier disabling config has already taken the
  // built-in entry out.
  if (entry->disableBuiltInOutput) std::erase(entries, builtInOutputConfiguration_);
  entries.push_back(std::move(entry));
  Publish(std::move(entries), true);
}

void Logger::RemoveConfig(const ConfigPtr& config) {
  if (!config) return;
  const std::lock_guard writer(writerMutex_);
  const auto current = Current();
  auto entries = current->entries;
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->config == config; });
  if (found == entries.end()) return;
  // Read before the erase, which invalidates the iterator.
  const bool disabledBuiltIn = (*found)->disableBuiltInOutput;
  entries.erase(found);
  const bool anotherDisables = std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e->disableBuiltInOutput; });
  // The built-in output returns, at the end of the list, only when the last disabling config goes.
  // With two of them active, removing the first leaves it out and removing the second brings it
  // back.
  if (disabledBuiltIn && !anotherDisables && !Holds(entries, builtInOutputConfiguration_->config.get()))
    entries.push_back(builtInOutputConfiguration_);
  Publish(std::move(entries), true);
}

void Logger::Publish(std::vector<std::shared_ptr<const OutputConfiguration>> entries, bool updateDefault) {
  auto next = std::make_shared<Snapshot>();
  next->id = NextSnapshotId();
  std::int32_t severities = 0;
  // The union of all masks backs the early severity test: one entry taking warnings and another
  // taking errors let both through, while an empty list gives 0 and stops everything.
  for (const auto& entry : entries) severities |= Bits(entry->typeFilter);
  if (updateDefault) {
    const auto disabling = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e->disableBuiltInOutput; });
    next->defaultEntry = disabling != entries.end() ? *disabling : builtInOutputConfiguration_;
  } else {
    next->defaultEntry = Current()->defaultEntry;
  }
  next->entries = std::move(entries);
  // Kept aside because next is moved from before the id is stored.
  const std::uint64_t id = next->id;
  {
    const std::lock_guard lock(snapshotMutex_);
    current_ = std::move(next);
  }
  activeSeverities_.store(severities, std::memory_order_relaxed);
  // Stored last, with release order: a thread that sees the new id then gets this snapshot or a
  // later one from Current(), never an older one.
  currentId_.store(id, std::memory_order_release);
}

std::shared_ptr<const Logger::Snapshot> Logger::Current() const {
  const std::lock_guard lock(snapshotMutex_);
  return current_;
}

std::shared_ptr<const OutputConfiguration> Logger::DefaultOutputConfiguration() const { return Current()->defaultEntry; }

std::vector<std::shared_ptr<const OutputConfiguration>> Logger::OutputConfigurations() const { return Current()->entries; }

bool Logger::CanDisplayLog(std::uint32_t priority, Severity severity, Categories& categories, const CallSite& site) const {
  MessageCategories message(&categories, site, AutogenerateCategories());
  return EntryPasses(Current()->defaultEntry.get(), priority, severity, message);
}

bool Logger::CanDisplayLog(const ILoggerOutputConfig* outputConfig, std::uint32_t priority, Severity severity,
                           Categories& categories, const CallSite& site) const {
  const auto current = Current();
  const auto found = std::find_if(current->entries.begin(), current->entries.end(),
                                  [outputConfig](const auto& e) { return e->config.get() == outputConfig; });
  // Categories worked out during the check are written into the caller's list, so a following
  // check can reuse them.
  MessageCategories message(&categories, site, AutogenerateCategories());
  return EntryPasses(found == current->entries.end() ? nullptr : found->get(), priority, severity, message);
}

bool Logger::IsKnownRejected(std::uint32_t priority, Severity severity, const CallSite& site) const {
  if (site.File() == nullptr) return false;
  ThreadSnapshotCache& cache = ThreadCache();
  const std::uint64_t id = currentId_.load(std::memory_order_acquire);
  // With a stale cache the answer is false, meaning not known rather than accepted; Write then
  // refreshes the cache and filters.
  if (cache.snapshot == nullptr || cache.id != id) return false;
  const RejectedCall call{id, site.File(), site.Function(), priority, severity, AutogenerateCategories()};
  return cache.SlotFor(call) == call;
}

void Logger::Write(const MessageText& text, std::uint32_t priority, Severity severity, const ::Engine::Object* context,
                   const CallSite& site) {
  ThreadSnapshotCache& cache = ThreadCache();
  // Keeps the snapshot alive for this call when a nested log may not replace the cached one.
  std::shared_ptr<const Snapshot> pinned;
  const Snapshot* snapshot = cache.snapshot.get();
  if (snapshot == nullptr || cache.id != currentId_.load(std::memory_order_acquire)) {
    pinned = Current();
    snapshot = pinned.get();
    if (cache.depth == 0) {
      cache.snapshot = pinned;
      // Taken from the snapshot itself, since another one may have been published after currentId_
      // was read.
      cache.id = pinned->id;
    }
  }
  // Read once so the cache key and the category decision agree even if the flag changes meanwhile.
  const bool autogenerate = AutogenerateCategories();
  const RejectedCall call{snapshot->id, site.File(), site.Function(), priority, severity, autogenerate};
  if (call.file != nullptr && cache.SlotFor(call) == call) return;

  const DepthScope inside(cache.depth);
  // Shared by all entries, so the call site's path is resolved at most once for each message.
  MessageCategories categories(nullptr, site, autogenerate);
  std::string scratch;
  bool written = false;
  for (const auto& entry : snapshot->entries) {
    if (!EntryPasses(entry.get(), priority, severity, categories)) continue;
    written = true;
    const std::string_view message = text.Text(scratch);
    if (context != nullptr) {
      entry->output->Log(message, priority, severity, context);
    } else {
      entry->output->Log(message, priority, severity);
    }
  }
  // Remembered only when every entry refused; a call that even one output took must be filtered
  // again next time.
  if (!written && call.file != nullptr) cache.SlotFor(call) = call;
}

}  // namespace Tamrel::FilteredLogger
