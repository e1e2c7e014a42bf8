// Zip archives through libzip: opening with consistency and checksum checks, reading entries,
// safe extraction, the runtime's registry of loaded bundles and background loading.
#include "media/AssetBundle.h"

#include <zip.h>

#include <algorithm>
#include <fstream>

#include "engine/async/MainThreadQueue.h"

namespace Engine::Media {

// Opens zip archives, proves every entry readable before handing out a bundle, and serves entries
// by name. Open and FromBytes both end in Verify, which reads each entry through ReadIndex, the
// same routine Read uses later. After that, a bundle's mutex guards its libzip handle, and methods
// built on Read or GetAllAssetNames take no lock of their own. AssetBundleLoad runs Open on a
// worker thread, then posts the result to the main thread, where the registry accepts or refuses
// it and the shared State is marked done.
struct AssetBundle::Archive {
  struct Closer {
    // Closes the handle without writing anything back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
  };
  // Declared before zip so that it is destroyed after it: libzip reads straight from this buffer
  // without owning it.
  std::vector<std::uint8_t> bytes;  // the archive itself when opened from memory
  std::unique_ptr<zip_t, Closer> zip;
};

namespace {

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The text belongs to the error object, so it is copied before zip_error_fini releases it.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string ArchiveError(zip_t* archive) { return zip_error_strerror(zip_get_error(archive)); }

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Reads entry `index` whole, through `sink` (chunk by chunk), so that libzip checks its
// checksum at the end. Returns an error text, empty on success.
std::string ReadIndex(zip_t* archive, zip_uint64_t index, std::uint64_t limit,
                      const std::function<void(const std::uint8_t*, std::size_t)>& sink) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) return ArchiveError(archive);
  // Refuses by the recorded size before anything is decompressed; the running total below covers
  // entries whose size is missing or wrong. An entry of exactly `limit` bytes passes.
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > limit) return "entry too large";
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, index, 0));
  if (!file) return ArchiveError(archive);
  std::array<std::uint8_t, 64 * 1024> chunk{};
  std::uint64_t total = 0;
  // Runs until a read returns 0, since a checksum mismatch shows up only as a failed read at the
  // end. An entry of 150000 bytes arrives at most 65536 at a time. The sink may have received data
  // before an error is returned, so callers must discard it then.
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
    if (got < 0) return zip_error_strerror(zip_file_get_error(file.get()));
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    if (total > limit) return "entry too large";
    sink(chunk.data(), static_cast<std::size_t>(got));
  }
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && total != stat.size) return "entry shorter than its recorded size";
  return {};
}

// Zip archives mark folders by a trailing slash; the empty check must come first because back()
// needs a character.
bool IsFolderEntry(std::string_view name) { return !name.empty() && name.back() == '/'; }

// Reads every entry into an empty sink purely for the checks, stopping at the first failure. No
// lock is needed, as the bundle that would share the handle is made only on success.
LoadResult<AssetBundle> Verify(std::unique_ptr<AssetBundle::Archive> archive, std::string name, std::filesystem::path path,
                               const std::function<void(float)>& progress) {
  zip_t* zip = archive->zip.get();
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const std::string error = ReadIndex(zip, static_cast<zip_uint64_t>(i), AssetBundle::kMaxEntryBytes,
                                        [](const std::uint8_t*, std::size_t) {});
    if (!error.empty()) {
      const char* entry = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
      return LoadResult<AssetBundle>::Failure("corrupt archive " + name + ": entry " + (entry ? entry : "?") + ": " + error);
    }
    // With four entries this reports 0.25, 0.5, 0.75 and 1.
    if (progress) progress(static_cast<float>(i + 1) / static_cast<float>(count));
  }
  // An empty archive never enters the loop, so completion is reported here.
  if (progress && count == 0) progress(1.0f);
  return LoadResult<AssetBundle>::Success(std::make_shared<AssetBundle>(std::move(archive), std::move(name), std::move(path)));
}

}  // namespace

AssetBundle::AssetBundle(std::unique_ptr<Archive> archive, std::string name, std::filesystem::path path)
    : archive_(std::move(archive)), name_(std::move(name)), path_(std::move(path)) {}

// Defined here, where Archive is complete, because the unique_ptr must be able to delete it.
AssetBundle::~AssetBundle() = default;

LoadResult<AssetBundle> AssetBundle::Open(const std::filesystem::path& file, const std::function<void(float)>& progress) {
  std::error_code fsError;
  // The error_code overload keeps a file system failure from throwing; a folder or a missing file
  // ends here too.
  if (!std::filesystem::is_regular_file(file, fsError)) return LoadResult<AssetBundle>::Failure("no such file: " + file.string());
  int code = 0;
  auto archive = std::make_unique<Archive>();
  archive->zip.reset(zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!archive->zip)
    return LoadResult<AssetBundle>::Failure("cannot open archive " + file.filename().string() + ": " + ZipErrorText(code));
  return Verify(std::move(archive), file.stem().string(), file, progress);
}

LoadResult<AssetBundle> AssetBundle::FromBytes(std::vector<std::uint8_t> bytes, std::string name) {
  // libzip takes an empty buffer for a new, empty archive; as input it is no archive at all.
  if (bytes.empty()) return LoadResult<AssetBundle>::Failure("cannot open archive " + name + ": no data");
  auto archive = std::make_unique<Archive>();
  // Moved into the Archive before the source is created, so the pointer libzip keeps stays valid
  // as long as the handle. The 0 passed below tells libzip not to free the buffer.
  archive->bytes = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive->bytes.data(), archive->bytes.size(), 0, &error);
  if (source == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return LoadResult<AssetBundle>::Failure("cannot read archive " + name + ": " + text);
  }
  archive->zip.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive->zip) {
    zip_source_free(source);  // still ours when the open failed
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return LoadResult<AssetBundle>::Failure("cannot open archive " + name + ": " + text);
  }
  zip_error_fini(&error);
  // The path stays empty, which the registry takes to mean that there is no file to compare.
  return Verify(std::move(archive), std::move(name), {}, {});
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  // A libzip handle must not be used by two threads at once, so the lock covers the whole walk.
  const std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  zip_t* zip = archive_->zip.get();
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (name != nullptr && !IsFolderEntry(name)) names.emplace_back(name);
  }
  return names;
}

bool AssetBundle::Contains(std::string_view entry) const {
  const std::lock_guard lock(mutex_);
  const std::string name(entry);
  return !IsFolderEntry(name) && zip_name_locate(archive_->zip.get(), name.c_str(), ZIP_FL_ENC_GUESS) >= 0;
}

// Holds the lock for the whole read, so readers of one bundle take turns. On failure the partly
// filled buffer is dropped and only the error is returned.
LoadResult<std::vector<std::uint8_t>> AssetBundle::Read(std::string_view entry, std::uint64_t limit) const {
  const std::lock_guard lock(mutex_);
  const std::string name(entry);
  // The lookup takes a C string, which would stop at an embedded NUL and find a different, shorter
  // name; such names count as missing.
  const zip_int64_t index = name.find('\0') == std::string::npos
                                ? zip_name_locate(archive_->zip.get(), name.c_str(), ZIP_FL_ENC_GUESS)
                                : -1;
  if (index < 0 || IsFolderEntry(name))
    return LoadResult<std::vector<std::uint8_t>>::Failure("no entry " + name + " in " + name_);
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  const std::string error = ReadIndex(archive_->zip.get(), static_cast<zip_uint64_t>(index), limit,
                                      [&](const std::uint8_t* data, std::size_t size) { bytes->insert(bytes->end(), data, data + size); });
  if (!error.empty()) return LoadResult<std::vector<std::uint8_t>>::Failure("cannot read " + name + " in " + name_ + ": " + error);
  return LoadResult<std::vector<std::uint8_t>>::Success(std::move(bytes));
}

LoadResult<Texture> AssetBundle::LoadTexture(std::string_view entry) const {
  // Read locks for itself; locking here as well would deadlock, since the mutex is not recursive.
  // Decoding then runs outside the lock, and "ui/icon.png" gives a texture named "icon".
  const auto bytes = Read(entry);
  if (!bytes) return LoadResult<Texture>::Failure(bytes.error());
  auto decoded = Texture::Decode(*bytes.value(), std::filesystem::path(std::string(entry)).stem().string());
  if (!decoded) return LoadResult<Texture>::Failure(std::string(entry) + ": " + decoded.error());
  return decoded;
}

bool AssetBundle::IsSafeEntryName(std::string_view entry) {
  if (entry.empty() || entry.front() == '/') return false;
  // The explicit length of 3 keeps the NUL in the set; without it the literal would end after the
  // colon.
  if (entry.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  std::size_t start = 0;
  // The bound includes size() so that a trailing slash yields one last empty segment. "a/b/" gives
  // "a", "b" and an empty segment at the end, which passes; "a//b" has its empty segment in the
  // middle and is refused.
  while (start <= entry.size()) {
    const std::size_t end = std::min(entry.find('/', start), entry.size());
    const std::string_view segment = entry.substr(start, end - start);
    // An empty segment is allowed only as the trailing slash of a folder entry.
    if (segment == ".." || (segment.empty() && end != entry.size())) return false;
    start = end + 1;
  }
  return true;
}

ExtractReport AssetBundle::ExtractTo(const std::filesystem::path& folder) const {
  ExtractReport report;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The root is resolved the same way as each target below, otherwise a link in the folder's own
  // path would make their components differ.
  const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
  if (error) {
    report.error = "cannot use folder " + folder.string() + ": " + error.message();
    return report;
  }
  for (const std::string& name : GetAllAssetNames()) {
    const std::filesystem::path target = std::filesystem::weakly_canonical(root / name, error);
    // The lexical check refuses the names; the resolved one also catches links in the folder.
    const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (!IsSafeEntryName(name) || error || rootEnd != root.end() || targetAt == target.end()) {
      report.refused.push_back(name);
      error.clear();
      continue;
    }
    const auto bytes = Read(name);
    if (!bytes) {
      // Keeps the first failure and carries on with the remaining entries.
      if (report.error.empty()) report.error = bytes.error();
      continue;
    }
    std::filesystem::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.value()->data()), static_cast<std::streamsize>(bytes.value()->size()));
    // Closing flushes buffered data, so a late write failure is seen by the test below.
    out.close();
    if (error || !out) {
      if (report.error.empty()) report.error = "cannot write " + target.string();
      error.clear();
      continue;
    }
    report.written.push_back(name);
  }
  return report;
}

bool AssetBundleRegistry::Add(std::shared_ptr<AssetBundle> bundle) {
  if (!bundle) return false;
  const bool taken = std::any_of(bundles_.begin(), bundles_.end(), [&](const auto& loaded) {
    // The empty-path test lets several in-memory bundles coexist; without it their equal empty
    // paths would clash.
    return loaded->name() == bundle->name() || (!bundle->path().empty() && loaded->path() == bundle->path());
  });
  if (taken) return false;
  bundles_.push_back(std::move(bundle));
  return true;
}

std::shared_ptr<AssetBundle> AssetBundleRegistry::Find(std::string_view name) const {
  const auto it = std::find_if(bundles_.begin(), bundles_.end(), [&](const auto& loaded) { return loaded->name() == name; });
  return it == bundles_.end() ? nullptr : *it;
}

bool AssetBundleRegistry::IsLoaded(const std::filesystem::path& file) const {
  return std::any_of(bundles_.begin(), bundles_.end(), [&](const auto& loaded) {
    // Mirrors Add, since an opened file is named by its stem: with a/starter.zip loaded,
    // b/starter.zip counts as loaded too.
    return loaded->path() == file || loaded->name() == file.stem().string();
  });
}

void AssetBundleRegistry::Unload(const std::shared_ptr<AssetBundle>& bundle) {
  // Matches by pointer, not by name; a bundle that is not registered changes nothing.
  std::erase(bundles_, bundle);
}

// Shared by the operation, its worker and the posted completion, so it outlives whichever ends
// first.
struct AssetBundleLoad::State {
  mutable std::mutex mutex;
  std::atomic<float> progress{0.0f};
  bool done = false;
  std::shared_ptr<AssetBundle> bundle;
  std::string error;

  // Sets the outcome and done under one lock, so whoever sees done also sees the final bundle or
  // error.
  void Finish(std::shared_ptr<AssetBundle> loaded, std::string text) {
    const std::lock_guard lock(mutex);
    bundle = std::move(loaded);
    error = std::move(text);
    done = true;
  }
};

std::shared_ptr<AssetBundleLoad> AssetBundleLoad::Start(const std::filesystem::path& file) {
  auto load = std::make_shared<AssetBundleLoad>(Key{});
  load->state_ = std::make_shared<State>();
  Runtime& runtime = Runtime::Current();
  // Avoids opening a file that would be refused anyway; the operation is then done at once with no
  // worker. Add checks again later, because two loads of one file can both get past this point.
  if (runtime.Subsystem<AssetBundleRegistry>().IsLoaded(file)) {
    load->state_->Finish(nullptr, "the asset bundle " + file.filename().string() + " is loaded already");
    return load;
  }
  std::weak_ptr<MainThreadQueue> queue = MainThreadQueue::Current();
  // Captures the state rather than the operation: if the worker held the last reference to the
  // operation, the thread would have to join itself.
  load->worker_ = std::jthread([state = load->state_, file, queue] {
    // Scaled so that checking ends at 0.99 and 1 is left for the main thread's step; half the
    // entries checked shows 0.495.
    auto opened = AssetBundle::Open(file, [&](float p) { state->progress.store(p * 0.99f); });
    // The registry is the main thread's: the load ends there, in a frame.
    const auto main = queue.lock();
    if (!main) {
      state->Finish(nullptr, "the runtime ended before the asset bundle was loaded");
      return;
    }
    main->Post([state, opened] {
      std::shared_ptr<AssetBundle> bundle = opened.value();
      std::string error = opened.error();
      if (bundle) {
        // If the name or file was taken meanwhile, the new bundle is dropped and an error
        // reported. Without a current runtime, the bundle is delivered unregistered.
        if (Runtime* current = Runtime::TryCurrent(); current && !current->Subsystem<AssetBundleRegistry>().Add(bundle)) {
          bundle.reset();
          // `opened` still holds the bundle after the reset, so its name can be read.
          error = "the asset bundle " + opened.value()->name() + " is loaded already";
        }
      }
      // Stored before Finish, so a caller that sees isDone() also reads full progress.
      state->progress.store(1.0f);
      state->Finish(std::move(bundle), std::move(error));
    });
  });
  return load;
}

// The jthread joins here, and the worker does not look at stop requests, so this can last as long
// as the rest of the check. A completion already posted still runs later on its own reference to
// the state.
AssetBundleLoad::~AssetBundleLoad() = default;

bool AssetBundleLoad::isDone() const {
  const std::lock_guard lock(state_->mutex);
  return state_->done;
}

// Needs no lock because the value is atomic, so polling never waits for Finish.
float AssetBundleLoad::progress() const { return state_->progress.load(); }

// Null both before the end and after a failure; isDone() tells the two apart.
std::shared_ptr<AssetBundle> AssetBundleLoad::bundle() const {
  const std::lock_guard lock(state_->mutex);
  return state_->bundle;
}

std::string AssetBundleLoad::error() const {
  const std::lock_guard lock(state_->mutex);
  return state_->error;
}

}  // namespace Engine::Media
